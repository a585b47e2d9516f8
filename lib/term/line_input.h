// Line input: one fixed-length field read from the keyboard with echo,
// rub-out, Enter, the back key and type rules for what may be typed.
#pragma once

#include <cstdint>

namespace kesta {

// Field type codes: the database's type codes for values, negated for
// search values; 5 and -5 take any printable character.
constexpr int FIELD_ANY = 5;

// Results of read_field.
constexpr int FIELD_ENTERED = 0;
constexpr int FIELD_BACK = -2;
constexpr int FIELD_EMPTY = -3;

// Reads a field of `length` characters at the cursor into `buffer` (at
// least `length` characters, no NUL written). 0 Enter after typing (the rest
// of the field set to spaces); -2 the back key; -3 Enter with nothing typed
// (buffer unchanged).
std::int16_t read_field(char* buffer, std::int16_t length, std::int16_t type);

// The same, with a lone ESC taken as the back key when `escape_leaves` is
// set (elsewhere ESC is refused like any control key).
std::int16_t read_field(char* buffer, std::int16_t length, std::int16_t type, bool escape_leaves);

// Reads keys until one is acceptable for `type` at `position`: Enter (13),
// the back key, the erase key, a control character or DEL, or an accepted
// printable character. Refused printable keys ring the bell, and so does a
// key with its top bit set (the first byte of a character of more bytes).
int field_key(std::int16_t type, std::int16_t position);

}  // namespace kesta
