// The names and declared types the SQLite export gives a record type's table,
// shared by every reader that must show the same tables.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

// A table as SQLite sees it: names in UTF-8, unquoted.
struct sql_table {
  std::string name;
  std::string record_number;          // the integer primary key: the record number
  std::vector<std::string> columns;   // one a column of the shape, in its order
};

// Names tables one after the other, as one export does: a name taken before,
// in SQLite's way of comparing (ASCII case folded), gets "_2", "_3", ...; a
// record type without a name is "record type N"; SQLite's own prefix
// "sqlite_" gets "t_" before it.
class sql_namer {
 public:
  explicit sql_namer(const host_code_page& page) : page_(page) {}
  sql_table name(const table_shape& shape);
  std::string utf8_of(const std::string& bytes) const;

 private:
  const host_code_page& page_;
  std::set<std::string> tables_;
};

// INTEGER, TEXT or BLOB: the declared type of a column by its type code (0
// for a link value).
const char* sql_declared_type(int type_code);

// A name made into a quoted SQL identifier: "a""b".
std::string quoted_identifier(const std::string& utf8);

}  // namespace kesta::dbtool
