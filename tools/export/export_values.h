// Field values decoded by type code, and their CSV or JSON form.
#pragma once

#include <cstdint>
#include <string>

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

// Appends a value in its CSV or JSON form (JSON lines as JSON): numbers as
// numbers, null as nothing (CSV) or null (JSON), texts through the code page, bytes as
// lower-case hex digits (in quotes in JSON).
void append_value(std::string& out, export_format format, const host_code_page& page, const export_value& value);

// Appends bytes of text through the code page as a CSV field, quoted with
// quotes doubled when it holds a comma, a quote, a carriage return or a line
// feed; or as a JSON string.
void append_text(std::string& out, export_format format, const host_code_page& page,
                 const std::uint8_t* at, std::size_t size);

// Appends bytes of text through the code page, as UTF-8 and nothing else.
void append_utf8(std::string& out, const host_code_page& page, const std::uint8_t* at, std::size_t size);

}  // namespace kesta::dbtool
