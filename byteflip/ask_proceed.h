// The confirmation before the file is changed.
#pragma once

namespace kesta {

// Asks until the answer starts with y, Y, n or N, or input ends. Reads one
// line of standard input per question. 1 for yes, 0 for no (and at the end
// of input, and when standard input cannot be read: that is said, with the
// reason).
int ask_proceed(const char* prompt);

}  // namespace kesta
