// The report of a source's errors and warnings, as a compiler prints it.
#pragma once

#include <cstddef>
#include <string>

#include "zet_lang/zet_source.h"

namespace kesta::dbtool {

// Errors shown before a report stops, unless told otherwise.
constexpr std::size_t ERROR_LIMIT_DEFAULT = 20;

// Every error and warning in source order, each as
//   FILE:LINE:COLUMN: error: MESSAGE        (or warning:, note:)
//   the source line
//   ^~~~ under the column and the rest of the word
// with its notes after it in the same form. One about the source as a
// whole (line 0) is "FILE: warning: MESSAGE" alone. After `error_limit`
// errors (0: no limit) one line says how many more were not shown.
std::string zet_report(const std::string& file, const std::string& text, const zet_result& result,
                       std::size_t error_limit = ERROR_LIMIT_DEFAULT);

// The source line of `line` (from 1) as the report shows it, with the
// caret line under `column`: two lines, or "" when there is no such line.
std::string zet_source_excerpt(const std::string& text, int line, int column, int length);

}  // namespace kesta::dbtool
