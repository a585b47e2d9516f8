/*
 * Decodes a field's stored bytes by its type code and writes values in the quoting that CSV and
 * JSON need. decode_field already yields finished digits or UTF-8, so the append functions convert
 * nothing more. append_json picks its form from the kind alone.
 */
#include "export_values.h"

#include <charconv>
#include <cstdio>

#include "db_source.h"
#include "dump_text.h"
#include "records/layout.h"

namespace kesta::dbtool {

namespace {

template <typename T>
std::string digits(T v) {
  // Enough for the longest value made here, -2147483648 with 11 characters. to_chars adds no NUL,
  // so its end pointer gives the length.
  char text[16];
  auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

}  // namespace

field_text decode_field(int type_code, const std::uint8_t* at, int size) {
  switch (type_code) {
    // The numeric cases ignore `size`: 2 bytes must be readable for the 16-bit codes and 4 for the
    // 32-bit ones.
    case 1: case 7: return {field_text::number, digits(get_int16(at))};
    case 3: {
      std::int16_t v = get_int16(at);
      if (v == EMPTY_INT16) return {};
      return {field_text::number, digits(v)};
    }
    case 2: case 4: return {field_text::number, digits(get_int32(at))};
    case TYPE_TEXT: {
      // Cut at the NUL first and trimmed second: "AB" with two blanks, a NUL and leftovers gives
      // end 4, then 2, so "AB".
      int end = 0;
      while (end < size && at[end] != 0) ++end;
      while (end > 0 && at[end - 1] == ' ') --end;
      return {field_text::text, text_from_bytes(std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end)))};
    }
    default: return {field_text::text, hex_digits(at, static_cast<std::size_t>(size))};
  }
}

void append_csv(std::string& out, const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, const std::string& utf8) {
  out += '"';
  for (char c : utf8) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20 and
    // escaped.
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", b);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_json(std::string& out, const field_text& value) {
  switch (value.kind) {
    case field_text::empty: out += "null"; break;
    case field_text::number: out += value.value; break;
    case field_text::text: append_json_string(out, value.value); break;
  }
}

}  // namespace kesta::dbtool
