// The records in use of a database file as CSV, JSON, JSON lines, a SQLite
// database or whatever a writer given makes of them, one row per record and
// one column per field, read and written in pieces so that a file of any
// size exports in bounded memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/export_values.h"
#include "export/column_map.h"
#include "export/table_writer.h"
#include "platform/host_code_page.h"
#include "read/db_file.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

// The code page of texts when none is named: that of the DOS machines the
// files come from.
constexpr const char* DEFAULT_ENCODING = "CP437";

struct export_options {
  std::string type;                 // record-type name; empty: every record type
  export_format format = export_format::csv;
  bool all = false;                 // read-protected fields too
  bool bom = false;                 // CSV: a UTF-8 byte order mark first
  std::string encoding = DEFAULT_ENCODING;   // code page of the file's texts
  bool dos_glyphs = false;          // bytes 0x01-0x1F and 0x7F as the DOS screen's symbols
  // A byte the code page does not define is written as U+FFFD; without
  // this the export fails (after counting them) and puts no file in place.
  bool replace_undefined = false;
  std::string output;               // sqlite, postgres: the file to write
  std::string output_dir;           // csv, jsonl: one file a record type in this folder
  bool replace = false;             // an output file there already may be replaced
  // Called now and then with the records walked and the records to walk.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
  // Told what the export leaves out that a reader might miss.
  std::function<void(const std::string& warning)> warn;
  // Called every few thousand records and before the output takes its
  // name; what it throws ends the export with nothing put in place and its
  // temporary files removed (dbtool stops there for a signal).
  std::function<void()> between_rows;
  // Where the rows go when no format of this folder takes them.
  std::function<std::unique_ptr<table_writer>(const host_code_page& page)> writer;
};

// Bytes of texts that the code page does not define, and where the first was.
struct undefined_bytes {
  std::int64_t count = 0;
  std::string first;   // "record 5 of CUST, field NAME", "the name of field 3"
};

// A database file opened for an export: its layout read without trust, the
// record types asked for, the fields hidden, the code page of its texts.
struct export_source {
  db_file file;
  db_layout layout;
  host_code_page page;
  std::vector<int> types;
  std::vector<bool> hidden;
  undefined_bytes undefined;   // in the names and texts exported
};

// Opens and reads the file at `path` for `options` (the format only
// decides whether several record types may go to one stream). Throws
// source_error with a one-line message when the file cannot be read, its
// layout is damaged, the record type is unknown, a stream would hold several
// tables, the encoding is unknown, or upasswd cannot be read.
void open_export_source(const std::string& path, const export_options& options, export_source& source);

// The tables an export of the source writes.
std::vector<table_plan> export_tables(const export_source& source);

// Writes the export of the file at `path`: CSV, JSON and JSON lines to `out`
// (unless `output_dir`), SQLite to `output`, else to `options.writer`.
// Throws source_error as open_export_source does, and when the output cannot
// be written.
void export_database(const std::string& path, const export_options& options, std::FILE* out);

}  // namespace kesta::dbtool
