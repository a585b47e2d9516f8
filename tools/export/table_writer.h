// Where the export's rows go: one table a record type, one row a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_values.h"

namespace kesta::dbtool {

struct table_column {
  std::string name;        // as stored: bytes of the code page
  int type_code = 0;       // of a field; 0 for a link value
  std::string note;        // what a link column links to, for a schema
};

struct table_shape {
  int number = 0;          // record type number
  std::string name, text;  // as stored
  std::vector<table_column> columns;
};

class table_writer {
 public:
  virtual ~table_writer() = default;
  virtual void begin_table(const table_shape& shape) = 0;
  // `values` holds one value a column; `number` is the record number.
  virtual void row(std::int64_t number, const std::vector<export_value>& values) = 0;
  virtual void end_table() = 0;
  // Everything is written: flushed, and put in place under its name.
  virtual void finish() = 0;
};

}  // namespace kesta::dbtool
