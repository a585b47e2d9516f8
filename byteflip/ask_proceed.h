// The confirmation before the file is changed.
#pragma once

namespace kesta {

// Asks until the answer starts with y, Y, n or N, or input ends. Reads one
// line of standard input per question. 1 for yes, 0 for no (and at the end
// of input).
int ask_proceed(const char* prompt);

}  // namespace kesta
