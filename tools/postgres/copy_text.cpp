/*
 * Appends rows in COPY's text form to a string that the caller keeps, converting text from the
 * host code page to UTF-8 on the way.
 */
#include "postgres/copy_text.h"

#include <charconv>

namespace kesta::dbtool {

namespace {

const char HEX_DIGITS[] = "0123456789abcdef";

void append_value(std::string& out, const host_code_page& page, const export_value& v) {
  switch (v.kind) {
    case export_value::null: out += "\\N"; return;
    case export_value::integer: {
      // A 64-bit number takes at most 20 characters with its sign, so to_chars has room enough.
      char text[24];
      out.append(text, std::to_chars(text, text + sizeof text, v.number).ptr);
      return;
    }
    case export_value::text:
      for (std::size_t i = 0; i < v.size; ++i) {
        // What the byte means in the code page is escaped, not the byte.
        std::uint8_t b = v.at[i];
        char c = page.length[b] == 1 ? page.utf8[b][0] : 'x';
        switch (c) {
          case '\\': out += "\\\\"; break;
          case '\t': out += "\\t"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          default: out.append(page.utf8[b], page.length[b]);
        }
      }
      return;
    case export_value::bytes:
      // bytea's hex input, its backslash doubled for COPY.
      out += "\\\\x";
      // The byte 0x2F becomes 2f. With no bytes the prefix stands alone, which is an empty bytea
      // and not a null.
      for (std::size_t i = 0; i < v.size; ++i) {
        out += HEX_DIGITS[v.at[i] >> 4];
        out += HEX_DIGITS[v.at[i] & 15];
      }
      return;
  }
}

}  // namespace

void append_copy_row(std::string& out, const host_code_page& page, const std::vector<export_value>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += '\t';
    append_value(out, page, values[i]);
  }
  out += '\n';
}

}  // namespace kesta::dbtool
