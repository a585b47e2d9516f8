// Where the export's rows go: one table a record type, one row a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_values.h"

namespace kesta::dbtool {

// Column 0 of every table: the record number.
constexpr int RECORD_NUMBER_COLUMN = -1;

struct table_column {
  std::string name;        // UTF-8, unique in its table as SQL compares names
  int type_code = 0;       // of a field; 0 for a link value, RECORD_NUMBER_COLUMN
  std::string note;        // UTF-8: what a link column links to, for a schema
  std::string references;  // the table of the export a link value names; empty: none
};

struct table_shape {
  int number = 0;             // record type number
  std::string name, text;     // UTF-8 of the stored name and text
  std::string table;          // UTF-8 SQL name, unique in the export
  std::string primary_key;    // names of the primary key and the key index,
  std::string key_index;      // unique among the export's relations
  int key_column = -1;        // the key field's column, -1 when it has none
  std::vector<table_column> columns;   // record_number, fields, link values
};

class table_writer {
 public:
  virtual ~table_writer() = default;
  // Every table of the export, before the first begins.
  virtual void start(const std::vector<table_shape>& /*tables*/) {}
  virtual void begin_table(const table_shape& shape) = 0;
  // `values` holds one value a column, the record number first.
  virtual void row(const std::vector<export_value>& values) = 0;
  virtual void end_table() = 0;
  // Everything is written: flushed, and put in place under its name.
  virtual void finish() = 0;
};

}  // namespace kesta::dbtool
