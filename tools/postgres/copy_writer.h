// The export's tables as PostgreSQL makes them from COPY: the schema first,
// one COPY a table, then the key indexes and foreign keys once the rows are
// in, as loaders do. Where the SQL and the rows go is the subclass's.
#pragma once

#include <string>
#include <vector>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

class copy_writer : public table_writer {
 public:
  void start(const std::vector<table_shape>& tables) override;
  void begin_table(const table_shape& shape) override;
  void row(const std::vector<export_value>& values) override;
  void end_table() override;
  // The SQL after the rows; the subclass commits.
  void finish() override;

 protected:
  // `schema` is the PostgreSQL schema of the tables; empty: the first of the
  // search path.
  copy_writer(const host_code_page& page, std::string schema) : page_(page), schema_(std::move(schema)) {}

  virtual void statements(const std::string& sql) = 0;   // one or more, each ending in ";\n"
  virtual void copy_begin(const std::string& copy_statement) = 0;
  virtual void copy_data(const std::string& rows) = 0;
  virtual void copy_end() = 0;

  const std::string& schema() const { return schema_; }

 private:
  const host_code_page& page_;
  std::string schema_;
  std::string rows_;
  std::string after_data_;
};

}  // namespace kesta::dbtool
