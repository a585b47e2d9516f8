// The records in use of a database file as CSV or JSON, one row per record and
// one column per field, read and written in pieces so that a file of any size
// exports in bounded memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "export/export_values.h"

namespace kesta::dbtool {

struct export_options {
  std::string type;                 // record-type name; empty: every record type
  export_format format = export_format::csv;
  bool all = false;                 // read-protected fields too
  // Called now and then with the records walked and the records to walk.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// Writes the export of the file at `path` to `out`. Throws source_error with
// a one-line message when the file cannot be read, its layout is damaged, the
// record type is unknown, or `out` cannot be written.
void export_database(const std::string& path, const export_options& options, std::FILE* out);

}  // namespace kesta::dbtool
