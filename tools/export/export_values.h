// Field values decoded by type code, appended in their CSV or JSON form.
#pragma once

#include <cstdint>
#include <string>

namespace kesta::dbtool {

enum class export_format { csv, json };

// Appends the `size` stored bytes of a field of `type_code`: 16- and 32-bit
// numbers; text without trailing blanks and NULs (up to its first NUL), bytes
// above 127 as UTF-8; 0x8000 of type code 3 as the empty value (nothing in
// CSV, null in JSON); every other code as hex digits.
void append_field(std::string& out, export_format format, int type_code, const std::uint8_t* at, int size);

// The empty value of a field that does not fit its record.
void append_empty(std::string& out, export_format format);

// Appends bytes of text (one character a byte) as a CSV field, quoted with
// quotes doubled when it holds a comma, a quote, a carriage return or a line
// feed; or as a JSON string.
void append_text(std::string& out, export_format format, const std::uint8_t* at, std::size_t size);

}  // namespace kesta::dbtool
