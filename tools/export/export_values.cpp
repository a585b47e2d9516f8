#include "export/export_values.h"

#include <charconv>

#include "format/layout.h"

namespace kesta::dbtool {

namespace {

template <typename T>
void append_number(std::string& out, T v) {
  char text[16];
  auto end = std::to_chars(text, text + sizeof text, v).ptr;
  out.append(text, end);
}

void append_hex(std::string& out, const std::uint8_t* at, int size) {
  static const char digits[] = "0123456789abcdef";
  if (size > 0) out.reserve(out.size() + 2 * static_cast<std::size_t>(size) + 2);
  out += '"';
  for (int i = 0; i < size; ++i) {
    out += digits[at[i] >> 4];
    out += digits[at[i] & 15];
  }
  out += '"';
}

// One byte as UTF-8: bytes above 127 are the characters U+0080 to U+00FF.
inline void append_byte(std::string& out, std::uint8_t b) {
  if (b < 0x80) {
    out += static_cast<char>(b);
  } else {
    out += static_cast<char>(0xC0 | (b >> 6));
    out += static_cast<char>(0x80 | (b & 0x3F));
  }
}

}  // namespace

void append_text(std::string& out, export_format format, const std::uint8_t* at, std::size_t size) {
  if (format == export_format::csv) {
    bool quote = false;
    for (std::size_t i = 0; i < size && !quote; ++i)
      quote = at[i] == ',' || at[i] == '"' || at[i] == '\r' || at[i] == '\n';
    if (quote) out += '"';
    for (std::size_t i = 0; i < size; ++i) {
      if (at[i] == '"') out += '"';
      append_byte(out, at[i]);
    }
    if (quote) out += '"';
    return;
  }
  static const char digits[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = at[i];
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += digits[b >> 4];
          out += digits[b & 15];
        } else {
          append_byte(out, b);
        }
    }
  }
  out += '"';
}

void append_empty(std::string& out, export_format format) {
  if (format == export_format::json) out += "null";
}

void append_field(std::string& out, export_format format, int type_code, const std::uint8_t* at, int size) {
  switch (type_code) {
    case 1: case 7: append_number(out, get_int16(at)); return;
    case 3:
      if (get_int16(at) == EMPTY_INT16) append_empty(out, format);
      else append_number(out, get_int16(at));
      return;
    case 2: case 4: append_number(out, get_int32(at)); return;
    case TYPE_TEXT: {
      std::size_t end = 0;
      while (end < static_cast<std::size_t>(size) && at[end] != 0) ++end;
      while (end > 0 && at[end - 1] == ' ') --end;
      append_text(out, format, at, end);
      return;
    }
    default:
      if (format == export_format::json) {
        append_hex(out, at, size);
      } else {
        std::size_t mark = out.size();
        append_hex(out, at, size);
        out.erase(mark, 1);   // hex digits need no quotes in CSV
        out.pop_back();
      }
  }
}

}  // namespace kesta::dbtool
