// The password file upasswd: fixed records of 51 bytes, the field number in
// decimal in the first 5, a password column of 23 bytes (a blank at its
// start: no password) and a second one not interpreted here.
//
// One reading for every reader (the dictionary open, the tools' export and
// check): the field number is taken from its 5-byte column only, leading
// blanks skipped, up to the first byte that is not a digit. So a password
// that begins with a digit ("    1" then "23pw") still protects field 1.
#pragma once

#include <cstdint>

namespace kesta {

constexpr int UPASSWD_RECORD = 51;
constexpr int UPASSWD_FIELD_WIDTH = 5;
constexpr int UPASSWD_PASSWORD = 5;
constexpr int UPASSWD_PASSWORD_WIDTH = 23;

// The field number of a record (0 to 99999).
inline long upasswd_field(const std::uint8_t* record) {
  int at = 0;
  while (at < UPASSWD_FIELD_WIDTH && record[at] == ' ') ++at;
  long number = 0;
  for (; at < UPASSWD_FIELD_WIDTH && record[at] >= '0' && record[at] <= '9'; ++at)
    number = number * 10 + (record[at] - '0');
  return number;
}

// The record sets a password: its first password byte is not a blank.
inline bool upasswd_sets_password(const std::uint8_t* record) { return record[UPASSWD_PASSWORD] != ' '; }

}  // namespace kesta
