#include "export/export_values.h"

#include <charconv>

#include "format/layout.h"

namespace kesta::dbtool {

namespace {

const char HEX_DIGITS[] = "0123456789abcdef";

void append_number(std::string& out, std::int64_t v) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, v).ptr;
  out.append(text, end);
}

void append_hex(std::string& out, const std::uint8_t* at, std::size_t size) {
  out.reserve(out.size() + 2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    out += HEX_DIGITS[at[i] >> 4];
    out += HEX_DIGITS[at[i] & 15];
  }
}

inline void append_char(std::string& out, const host_code_page& page, std::uint8_t b) {
  out.append(page.utf8[b], page.length[b]);
}

// The character byte b stands for when it is one of ASCII (what quoting and
// escapes look at: a byte the page shows as a symbol is no line end); 0x80
// otherwise.
inline unsigned char ascii_of(const host_code_page& page, std::uint8_t b) {
  return page.length[b] == 1 ? static_cast<unsigned char>(page.utf8[b][0]) : 0x80;
}

}  // namespace

export_value decode_field(int type_code, const std::uint8_t* at, int size) {
  export_value v;
  switch (type_code) {
    case 1: case 7:
      v.kind = export_value::integer;
      v.number = get_int16(at);
      return v;
    case 3:
      if (get_int16(at) == EMPTY_INT16) return v;
      v.kind = export_value::integer;
      v.number = get_int16(at);
      return v;
    case 2: case 4:
      v.kind = export_value::integer;
      v.number = get_int32(at);
      return v;
    case TYPE_TEXT: {
      std::size_t end = 0;
      while (end < static_cast<std::size_t>(size) && at[end] != 0) ++end;
      while (end > 0 && at[end - 1] == ' ') --end;
      v.kind = export_value::text;
      v.at = at;
      v.size = end;
      return v;
    }
    default:
      v.kind = export_value::bytes;
      v.at = at;
      v.size = static_cast<std::size_t>(size);
      return v;
  }
}

void append_utf8(std::string& out, const host_code_page& page, const std::uint8_t* at, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) append_char(out, page, at[i]);
}

void append_text(std::string& out, export_format format, const host_code_page& page,
                 const std::uint8_t* at, std::size_t size) {
  if (format == export_format::csv) {
    bool quote = false;
    for (std::size_t i = 0; i < size && !quote; ++i) {
      unsigned char c = ascii_of(page, at[i]);
      quote = c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (quote) out += '"';
    for (std::size_t i = 0; i < size; ++i) {
      if (ascii_of(page, at[i]) == '"') out += '"';
      append_char(out, page, at[i]);
    }
    if (quote) out += '"';
    return;
  }
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = ascii_of(page, at[i]);
    if (b >= 0x80) {
      append_char(out, page, at[i]);
      continue;
    }
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += HEX_DIGITS[b >> 4];
          out += HEX_DIGITS[b & 15];
        } else {
          out += static_cast<char>(b);
        }
    }
  }
  out += '"';
}

void append_value(std::string& out, export_format format, const host_code_page& page, const export_value& v) {
  bool json = format != export_format::csv;
  switch (v.kind) {
    case export_value::null:
      if (json) out += "null";
      return;
    case export_value::integer: append_number(out, v.number); return;
    case export_value::text: append_text(out, format, page, v.at, v.size); return;
    case export_value::bytes:
      if (json) out += '"';
      append_hex(out, v.at, v.size);
      if (json) out += '"';
      return;
  }
}

}  // namespace kesta::dbtool
