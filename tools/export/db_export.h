// The records in use of a database file as CSV, JSON or a SQLite database,
// one row per record and one column per field, read and written in pieces
// so that a file of any size exports in bounded memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "export/export_values.h"

namespace kesta::dbtool {

// The code page of texts when none is named: that of the DOS machines the
// files come from.
constexpr const char* DEFAULT_ENCODING = "CP437";

struct export_options {
  std::string type;                 // record-type name; empty: every record type
  export_format format = export_format::csv;
  bool all = false;                 // read-protected fields too
  std::string encoding = DEFAULT_ENCODING;   // code page of the file's texts
  std::string output;               // sqlite: the database to write
  std::string output_dir;           // csv: one file a record type in this folder
  bool replace = false;             // an output file there already may be replaced
  // Called now and then with the records walked and the records to walk.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
  // Told what the export leaves out that a reader might miss.
  std::function<void(const std::string& warning)> warn;
  // Called every few thousand records and before the output takes its
  // name; what it throws ends the export with nothing put in place and its
  // temporary files removed (dbtool stops there for a signal).
  std::function<void()> between_rows;
};

// Writes the export of the file at `path`: CSV and JSON to `out` (unless
// `output_dir`), SQLite to `output`. Throws source_error with a one-line
// message when the file cannot be read, its layout is damaged, the record
// type is unknown, CSV would hold several record types, the encoding is
// unknown, or the output cannot be written.
void export_database(const std::string& path, const export_options& options, std::FILE* out);

}  // namespace kesta::dbtool
