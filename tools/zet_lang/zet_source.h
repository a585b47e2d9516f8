// The ZET language: a readable source of a database's schema (record types,
// fields, keys, links, hash table, passwords), read into the same source
// model as the JSON reader's, so that one writer builds both. tools/zet_lang/ZET.md
// describes the language.
#pragma once

#include <string>
#include <vector>

#include "build/db_source.h"

namespace kesta::dbtool {

struct zet_error {
  int line = 0;      // from 1; 0 for the source as a whole
  int column = 0;    // byte of the line, from 1
  std::string message;
  int length = 0;    // bytes of the word at the column, for the ~ under it
  std::vector<zet_error> notes;   // "note:" lines that go with it, each at its place
};

struct zet_result {
  db_source db;                   // complete only when `errors` is empty
  std::vector<zet_error> errors;  // every error found, by line and column
  std::vector<zet_error> warnings;  // what compiles but may not work as meant, by line and column
  // Where a fault of the writer (a file too large for it) is reported: the
  // record type with the largest data area.
  int writer_line = 1, writer_column = 1, writer_length = 0;
};

// Reads and checks the whole source. Offsets, record lengths and extents
// left open are placed as for the JSON reader.
zet_result read_zet(const std::string& text);

// The error as a compiler prints it: "FILE:LINE:COLUMN: error: MESSAGE"
// ("FILE: error: MESSAGE" for line 0), without its source line and notes.
std::string zet_error_line(const std::string& file, const zet_error& error, const char* kind = "error");

}  // namespace kesta::dbtool
