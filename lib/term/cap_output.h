// Capability output: cursor addressing with tgoto, and capability strings
// sent with their padding.
#pragma once

#include <cstdint>

namespace kesta {

// Set at terminal start-up: the decoded up and bc strings (null when the
// entry has none), the pad character and the line-speed index.
extern const char* up_string;
extern const char* bc_string;
extern char pad_char;
extern std::int16_t line_speed;

// Time of one character at each classic line-speed code, in tenths of a
// millisecond.
constexpr int LINE_SPEEDS = 14;
extern const std::int16_t char_time_table[LINE_SPEEDS];

// Text that replaces a cursor move whose cm string is missing or bad.
extern const char TGOTO_BAD[];

// Expands `cm` for a column and a line counted from 0. The result lives in a
// static buffer that the next call overwrites; it grows to hold any result.
const char* tgoto(const char* cm, std::int16_t column, std::int16_t line);

using output_routine = int (*)(int);

// Sends `string` without its delay prefix, then the pad characters the
// delay asks for. A null string sends nothing.
void cap_puts(const char* string, int affected_lines, output_routine output);

// Puts one character on the screen stream (buffered).
int term_putc(int c);

}  // namespace kesta
