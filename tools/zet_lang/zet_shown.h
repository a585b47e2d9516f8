// Names and texts of a source as messages show them.
#pragma once

#include <string>

namespace kesta::dbtool {

// In double quotes, each byte outside printable ASCII, the quote and the
// backslash written as the source writes them (\x0A, \", \\), so that a
// message stays on one line and sends nothing to a terminal but text. A
// name past 60 bytes is cut there, with "..." after the closing quote.
std::string shown(const std::string& bytes);

// "1 field", "2 fields": a count with its noun.
std::string counted(long long n, const std::string& one, const std::string& many);

}  // namespace kesta::dbtool
