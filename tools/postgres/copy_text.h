// Rows in the text form of PostgreSQL's COPY: tab between columns, \N for
// null, backslash escapes for backslash, tab and line ends, bytea as \\x hex.
#pragma once

#include <string>
#include <vector>

#include "export/export_values.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

// Appends one row and its line feed.
void append_copy_row(std::string& out, const host_code_page& page, const std::vector<export_value>& values);

}  // namespace kesta::dbtool
