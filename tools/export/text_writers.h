// CSV, JSON and JSON lines: to one stream, or CSV and JSON lines to one file a
// record type in a folder.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

struct text_options {
  export_format format = export_format::csv;
  bool bom = false;   // CSV: a UTF-8 byte order mark first, for spreadsheet programs
  bool replace = false;   // a folder's file there already may be replaced
};

// CSV (RFC 4180: CR LF, a header row, fields quoted where they must be),
// JSON ({"record_types": [...]}) or JSON lines (one object a record, keyed by
// column name) to `out`. CSV and JSON lines hold one table: a second one is
// not written to the same stream.
std::unique_ptr<table_writer> stream_writer(const text_options& options, const host_code_page& page, std::FILE* out);

// CSV or JSON lines, one file a record type in `folder` (made when missing),
// named by the record type: NAME.csv, or type-NUMBER.csv where the name is
// empty or holds more than letters, digits, "_", "-" and ".", or was taken by
// a type before. A file that is `source`, the database exported, is refused;
// so is one that is there already, unless `options.replace`.
std::unique_ptr<table_writer> folder_writer(const text_options& options, const host_code_page& page,
                                            const std::string& folder, const std::string& source);

// The file name a record type's table gets in a folder; `extension` with its dot.
std::string table_file_name(const std::string& name, int number, const std::string& extension = ".csv");

// The file names of the tables of one folder, one after the other: a name
// taken by a table before gives way to the record type's number.
class table_file_namer {
 public:
  explicit table_file_namer(std::string extension) : extension_(std::move(extension)) {}
  std::string next(const std::string& name, int number);

 private:
  std::string extension_;
  std::set<std::string> names_;
};

}  // namespace kesta::dbtool
