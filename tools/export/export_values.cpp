#include "export/export_values.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "format/layout.h"

namespace kesta::dbtool {

namespace {

// Each byte's two hex digits.
const std::array<std::array<char, 2>, 256> HEX_PAIRS = [] {
  const char digits[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (int b = 0; b < 256; ++b) pairs[static_cast<std::size_t>(b)] = {digits[b >> 4], digits[b & 15]};
  return pairs;
}();

// How JSON writes a byte that it must escape; length 0 for the others.
struct json_escape {
  char text[7];
  std::uint8_t length;
};
const std::array<json_escape, 256> JSON_ESCAPES = [] {
  std::array<json_escape, 256> table{};
  const char digits[] = "0123456789abcdef";
  for (int b = 0; b < 0x20; ++b)
    table[static_cast<std::size_t>(b)] = {{'\\', 'u', '0', '0', digits[b >> 4], digits[b & 15], 0}, 6};
  table['"'] = {"\\\"", 2};
  table['\\'] = {"\\\\", 2};
  table['\n'] = {"\\n", 2};
  table['\r'] = {"\\r", 2};
  table['\t'] = {"\\t", 2};
  return table;
}();

// Bytes that put a CSV field in quotes.
const std::array<bool, 256> CSV_QUOTED = [] {
  std::array<bool, 256> table{};
  table[','] = table['"'] = table['\r'] = table['\n'] = true;
  return table;
}();

}  // namespace

export_value decode_field(int type_code, const std::uint8_t* at, int size) {
  export_value v;
  decode_field_into(type_code, at, size, v);
  if (v.kind == export_value::null) v.number = 0;
  return v;
}

namespace {

// Whether the code page leaves the bytes below 0x80 as they are (cp437,
// cp850, latin1 and nearly every other do): such texts are copied whole.
bool ascii_unchanged(const host_code_page& page) { return page.ascii_as_is; }

// Whether byte b is the ASCII character of its value in the page: what the
// quoting and the escapes of a format look at. A byte the page shows as a
// symbol (--dos-glyphs) is no line end and no control character.
inline bool as_ascii(const host_code_page& page, bool ascii, std::uint8_t b) {
  return ascii || (page.length[b] == 1 && page.utf8[b][0] == static_cast<char>(b));
}

}  // namespace

char* put_hex(char* out, const std::uint8_t* at, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i, out += 2) std::memcpy(out, HEX_PAIRS[at[i]].data(), 2);
  return out;
}

char* put_text(char* out, export_format format, const host_code_page& page, const std::uint8_t* at,
               std::size_t size) {
  const bool ascii = ascii_unchanged(page);
  if (format == export_format::csv) {
    // Written once, a place after the quote it may need; moved back when it
    // needs none. A quote in the text always puts it in quotes, so quotes are
    // doubled as they come.
    char* text = out + 1;
    bool quote = false;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint8_t b = at[i];
      const bool plain = as_ascii(page, ascii, b);
      quote |= CSV_QUOTED[b] && plain;
      if (b == '"' && plain) *text++ = '"';
      if (ascii && b < 0x80) {
        *text++ = static_cast<char>(b);
      } else {
        text = put_char(text, page, b);
      }
    }
    if (!quote) {
      std::memmove(out, out + 1, static_cast<std::size_t>(text - out - 1));
      return text - 1;
    }
    *out = '"';
    *text++ = '"';
    return text;
  }
  *out++ = '"';
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = at[i];
    const json_escape& e = JSON_ESCAPES[b];
    if (e.length != 0 && as_ascii(page, ascii, b)) {
      std::memcpy(out, e.text, 6);
      out += e.length;
    } else if (ascii && b < 0x80) {
      *out++ = static_cast<char>(b);
    } else {
      out = put_char(out, page, b);
    }
  }
  *out++ = '"';
  return out;
}

void append_value(std::string& out, export_format format, const host_code_page& page, const export_value& v) {
  std::size_t used = out.size();
  out.resize(used + value_text_limit(v));
  out.resize(static_cast<std::size_t>(put_value(out.data() + used, format, page, v) - out.data()));
}

void append_text(std::string& out, export_format format, const host_code_page& page, const std::uint8_t* at,
                 std::size_t size) {
  std::size_t used = out.size();
  out.resize(used + 6 * size + 32);
  out.resize(static_cast<std::size_t>(put_text(out.data() + used, format, page, at, size) - out.data()));
}

void append_utf8(std::string& out, const host_code_page& page, const std::uint8_t* at, std::size_t size) {
  std::size_t used = out.size();
  out.resize(used + 4 * size + 4);
  char* end = out.data() + used;
  for (std::size_t i = 0; i < size; ++i) end = put_char(end, page, at[i]);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

const host_code_page& utf8_as_is() {
  static const host_code_page page = [] {
    host_code_page p{};
    for (int b = 0; b < 256; ++b) {
      p.length[b] = 1;
      p.utf8[b][0] = static_cast<char>(b);
      p.defined[b] = true;
    }
    p.all_defined = true;
    p.ascii_as_is = true;
    return p;
  }();
  return page;
}

}  // namespace kesta::dbtool
