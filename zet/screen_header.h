// The two-row header of every screen of the menu: the program's name, the
// system title and the date on row 0, the program's title on row 1. The
// titles come from the dictionary database kesta.db.
#pragma once

#include <cstdint>

namespace kesta {

// The clock of the date field (seconds since 1970): the host's, unless a
// test sets a fixed one.
extern std::int64_t (*header_clock)();

// Width of the program key of record type 3.
constexpr int HEADER_KEY_SIZE = 8;

// Rows the header takes at the top of the screen.
constexpr int HEADER_ROWS = 2;

// Paints the header of `program_name` when kesta.db holds its title record
// (true); otherwise leaves the screen as it is (false). The error log names
// this program from now on.
bool show_header(const char* program_name);

// Paints both rows from a title text and the 8-character key.
void draw_header(const char* title, const char* key);

}  // namespace kesta
