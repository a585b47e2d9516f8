// CSV and JSON tables: to one stream, or CSV to one file a record type in a
// folder.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <memory>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

// CSV (RFC 4180: CR LF, a header row, fields quoted where they must be) or
// JSON ({"record_types": [...]}) to `out`. CSV holds one table: a second one
// is not written to the same stream.
std::unique_ptr<table_writer> stream_writer(export_format format, const host_code_page& page, std::FILE* out);

// CSV, one file a record type in `folder` (made when missing), named by the
// record type: NAME.csv, or type-NUMBER.csv where the name is empty or holds
// more than letters, digits, "_", "-" and ".", or was taken by a type before.
// A file that is `source`, the database exported, is refused; so is one
// that is there already, unless `replace`.
std::unique_ptr<table_writer> csv_folder_writer(const host_code_page& page, const std::string& folder,
                                                const std::string& source, bool replace);

// The file name a record type's table gets in a folder.
std::string table_file_name(const std::string& name, int number);

// The file names of the tables of one folder, one after the other: a name
// taken by a table before gives way to the record type's number.
class table_file_namer {
 public:
  std::string next(const std::string& name, int number);

 private:
  std::set<std::string> names_;
};

}  // namespace kesta::dbtool
