/*
 * Turns stored names into distinct SQLite names and quotes them for use in SQL. Table names are
 * remembered across calls, so the order of calls decides which table gets a suffix; column names
 * start afresh with each table.
 */
#include "export/sql_names.h"

#include "export/export_values.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

// SQLite compares names without regard to ASCII case.
std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// `wanted`, or it with "_2", "_3", ... when a name before took it.
std::string unique_name(std::set<std::string>& taken, const std::string& wanted) {
  std::string name = wanted;
  // The set holds folded names while the caller gets the original case: after "Part", "PART"
  // becomes "PART_2".
  for (int n = 2; !taken.insert(folded(name)).second; ++n) name = wanted + "_" + std::to_string(n);
  return name;
}

}  // namespace

std::string sql_namer::utf8_of(const std::string& bytes) const {
  std::string out;
  append_utf8(out, page_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return out;
}

sql_table sql_namer::name(const table_shape& shape) {
  sql_table table;
  std::string wanted = utf8_of(shape.name);
  if (wanted.empty()) wanted = "record type " + std::to_string(shape.number);
  // Done before the name is made unique, so the prefixed form is what gets compared with earlier
  // tables.
  if (folded(wanted).rfind("sqlite_", 0) == 0) wanted = "t_" + wanted;   // the prefix is SQLite's own
  table.name = unique_name(tables_, wanted);
  std::set<std::string> columns;
  // Taken first, so a field called "Record_Number" becomes "Record_Number_2".
  table.record_number = unique_name(columns, "record_number");
  for (const table_column& c : shape.columns) table.columns.push_back(unique_name(columns, utf8_of(c.name)));
  return table;
}

const char* sql_declared_type(int type_code) {
  switch (type_code) {
    case 0: case 1: case 2: case 3: case 4: case 7: return "INTEGER";
    case TYPE_TEXT: return "TEXT";
    default: return "BLOB";
  }
}

std::string quoted_identifier(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace kesta::dbtool
