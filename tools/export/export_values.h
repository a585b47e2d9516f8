// Field values decoded by type code, and their CSV or JSON form.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "format/layout.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

// postgres: a psql script, or a direct load.
enum class export_format { csv, json, jsonl, sqlite, postgres };

// One field of a record as the export sees it. Texts and bytes point into
// the record, valid while it is.
struct export_value {
  enum kind_t { null, integer, text, bytes } kind = null;
  std::int64_t number = 0;
  const std::uint8_t* at = nullptr;
  std::size_t size = 0;
};

// The `size` stored bytes of a field of `type_code`: 16- and 32-bit numbers
// (1, 2, 4, 7 and 3); 0x8000 of type code 3 is null, its empty value; text
// (5) up to its first NUL without trailing blanks; every other code bytes.
export_value decode_field(int type_code, const std::uint8_t* at, int size);

// The same into `v`, member by member: a row's values are made in place.
// What the stored bytes of a field of `type_code` are, told to `to` (its
// integer, null, text or bytes): the one reading of a field by type code,
// for a value and for a text form made straight from the record.
template <typename receiver>
auto visit_field(int type_code, const std::uint8_t* at, int size, receiver&& to) {
  switch (type_code) {
    case 1: case 7: return to.integer(get_int16(at));
    case 3: return get_int16(at) == EMPTY_INT16 ? to.null() : to.integer(get_int16(at));
    case 2: case 4: return to.integer(get_int32(at));
    case TYPE_TEXT: {
      std::size_t end = 0;
      while (end < static_cast<std::size_t>(size) && at[end] != 0) ++end;
      while (end > 0 && at[end - 1] == ' ') --end;
      return to.text(at, end);
    }
    default: return to.bytes(at, static_cast<std::size_t>(size));
  }
}

// Tells a value what it is, member by member: a row's values are made in place.
struct value_into {
  export_value& v;
  void integer(std::int64_t n) {
    v.kind = export_value::integer;
    v.number = n;
  }
  void null() { v.kind = export_value::null; }
  void text(const std::uint8_t* bytes, std::size_t count) {
    v.kind = export_value::text;
    v.at = bytes;
    v.size = count;
  }
  void bytes(const std::uint8_t* bytes, std::size_t count) {
    v.kind = export_value::bytes;
    v.at = bytes;
    v.size = count;
  }
};

// The same into `v`.
inline void decode_field_into(int type_code, const std::uint8_t* at, int size, export_value& v) {
  visit_field(type_code, at, size, value_into{v});
}

// The most bytes the text form of a value takes in any format, with room
// to spare for writing a character's four bytes at once.
inline std::size_t value_text_limit(const export_value& v) { return 6 * v.size + 32; }

// Writes a value in its CSV or JSON form at `out`, which has room for
// value_text_limit bytes, and returns the end: numbers as numbers, null as
// nothing (CSV) or null (JSON), texts through the code page, bytes as
// lower-case hex digits (in quotes in JSON). JSON lines are written as JSON.

// Bytes of text through the code page as a CSV field, quoted with quotes
// doubled when it holds a comma, a quote, a carriage return or a line feed;
// or as a JSON string.
char* put_text(char* out, export_format format, const host_code_page& page, const std::uint8_t* at,
               std::size_t size);

// Bytes as lower-case hex digits.
char* put_hex(char* out, const std::uint8_t* at, std::size_t size);

// A number in decimal. Numbers of the files fit 32 bits, whose digits come
// faster than 64 bits'.
inline char* put_number(char* out, std::int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) return std::to_chars(out, out + 12, static_cast<std::int32_t>(value)).ptr;
  return std::to_chars(out, out + 24, value).ptr;
}

// One byte of text through the code page: its UTF-8 (four bytes written,
// one to four kept).
inline char* put_char(char* out, const host_code_page& page, std::uint8_t b) {
  std::memcpy(out, page.utf8[b], 4);
  return out + page.length[b];
}

// Writes what it is told in a text form: the one writing of a value, from
// a value or straight from a record.
struct text_form {
  char* out;
  export_format format;
  const host_code_page& page;
  char* integer(std::int64_t n) const { return put_number(out, n); }
  char* null() const {
    if (format == export_format::csv) return out;
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  char* text(const std::uint8_t* at, std::size_t size) const { return put_text(out, format, page, at, size); }
  char* bytes(const std::uint8_t* at, std::size_t size) const {
    if (format == export_format::csv) return put_hex(out, at, size);
    char* end = put_hex(out + 1, at, size);
    *out = '"';
    *end = '"';
    return end + 1;
  }
};

// `out` is written through the text_form (which the check does not follow).
inline char* put_value(char* out,  // NOLINT(readability-non-const-parameter)
                       export_format format, const host_code_page& page, const export_value& v) {
  const text_form to{out, format, page};
  switch (v.kind) {
    case export_value::integer: return to.integer(v.number);
    case export_value::text: return to.text(v.at, v.size);
    case export_value::bytes: return to.bytes(v.at, v.size);
    default: return to.null();
  }
}

// The same, appended to a string.
void append_value(std::string& out, export_format format, const host_code_page& page, const export_value& value);
void append_text(std::string& out, export_format format, const host_code_page& page,
                 const std::uint8_t* at, std::size_t size);

// The page on which each byte stands for itself: for text that is UTF-8
// already (names, SQL results), quoted as the export quotes.
const host_code_page& utf8_as_is();

// Appends bytes of text through the code page, as UTF-8 and nothing else.
void append_utf8(std::string& out, const host_code_page& page, const std::uint8_t* at, std::size_t size);

}  // namespace kesta::dbtool
