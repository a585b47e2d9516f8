// Field values decoded by type code, and their CSV and JSON forms.
#pragma once

#include <cstdint>
#include <string>

namespace kesta::dbtool {

// A decoded value: a number, a text, bytes as hex digits, or the empty value.
struct field_text {
  enum kind_t { empty, number, text } kind = empty;
  std::string value;   // digits, UTF-8 text, or hex digits (a text)
};

// The `size` stored bytes of a field of `type_code`: 16- and 32-bit numbers,
// text without trailing blanks and NULs (up to its first NUL), 0x8000 of type
// code 3 as the empty value, every other code as hex digits.
field_text decode_field(int type_code, const std::uint8_t* at, int size);

// Appends a value as a CSV field: quoted, with quotes doubled, when it holds
// a comma, a quote, a carriage return or a line feed.
void append_csv(std::string& out, const std::string& value);

// Appends a value as JSON: a number, a string, or null for the empty value.
void append_json(std::string& out, const field_text& value);
void append_json_string(std::string& out, const std::string& utf8);

}  // namespace kesta::dbtool
