/*
 * Turns the table writer's calls into SQL and COPY rows and passes them to virtual functions of a
 * subclass. start comes first: it makes the tables and stores the SQL that finish runs after the
 * rows.
 */
#include "postgres/copy_writer.h"

#include "export/sql_schema.h"
#include "postgres/copy_text.h"

namespace kesta::dbtool {

namespace {

constexpr std::size_t COPY_PIECE_BYTES = 1 << 20;

}  // namespace

void copy_writer::start(const std::vector<table_shape>& tables) {
  std::string sql;
  if (!schema_.empty()) sql += "CREATE SCHEMA IF NOT EXISTS " + quoted_identifier(schema_) + ";\n";
  for (const table_shape& t : tables)
    sql += create_table_sql(t, sql_dialect::postgres, schema_) + comments_sql(t, sql_dialect::postgres, schema_);
  statements(sql);
  for (const table_shape& t : tables) after_data_ += after_data_sql(t, sql_dialect::postgres, schema_);
}

void copy_writer::begin_table(const table_shape& shape) {
  std::string columns;
  // Naming the columns ties the values of a row to them by position, in the order of the shape.
  for (const table_column& c : shape.columns) columns += (columns.empty() ? "" : ", ") + quoted_identifier(c.name);
  copy_begin("COPY " + qualified_table(shape, schema_) + " (" + columns + ") FROM stdin;\n");
}

void copy_writer::row(const std::vector<export_value>& values) {
  append_copy_row(rows_, page_, values);
  if (rows_.size() >= COPY_PIECE_BYTES) {
    copy_data(rows_);
    rows_.clear();
  }
}

void copy_writer::end_table() {
  // Sends what stayed below the piece size; a table without rows sends no data at all.
  if (!rows_.empty()) copy_data(rows_);
  rows_.clear();
  copy_end();
}

void copy_writer::finish() {
  if (!after_data_.empty()) statements(after_data_);
}

}  // namespace kesta::dbtool
