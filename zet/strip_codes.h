// Titles in the dictionary database may carry two-character display codes
// (a tilde and one character); the screen shows them without.
#pragma once

namespace kesta {

// Copies `source` into `target` without its display codes: a tilde followed
// by a character other than the end or another tilde is dropped with that
// character. "~~" and a tilde at the very end are copied. `target` holds at
// least as many bytes as `source`.
void strip_codes(const char* source, char* target);

}  // namespace kesta
