// One record type of a database file as an SQL table: its columns, fixed
// when the table is made and exactly those of the SQLite export, and the
// file read afresh, under the readers' shared lock, for each statement.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "export/column_map.h"
#include "export/sql_schema.h"
#include "platform/host_code_page.h"
#include "read/db_file.h"
#include "read/db_layout.h"
#include "sql/key_forms.h"

namespace kesta::dbtool {

struct table_options {
  std::string file;               // the database file, a host path
  std::string type;               // record-type name, as export's --type
  int number = 0;                 // or the record type's number
  std::string encoding = "CP437";   // code page of the file's texts
  bool all = false;               // read-protected fields too
};

// The columns of a table as SQL declares them: record_number first.
struct table_columns {
  std::vector<std::string> names;
  std::vector<int> type_codes;   // RECORD_NUMBER_COLUMN, a field's type code, 0 for a link value
  bool operator==(const table_columns& other) const = default;
};

class table_read;

// A database file whose open and close are made one at a time in the
// process: the host layer's table of open handles is shared by every
// connection of a program that loads the module, in any thread.
class guarded_file {
 public:
  guarded_file() = default;
  ~guarded_file();
  guarded_file(const guarded_file&) = delete;
  guarded_file& operator=(const guarded_file&) = delete;
  bool open(const std::string& path, std::string& reason);
  db_file& get() { return *file_; }
  const db_file& get() const { return *file_; }

 private:
  std::unique_ptr<db_file> file_;
};

class record_table {
 public:
  // Reads the file once to find the record type and its columns; mends
  // what a killed writer left beside it first, as every reader does.
  // Throws source_error naming the file and the reason.
  explicit record_table(table_options options);

  const table_options& options() const { return options_; }
  const table_columns& columns() const { return columns_; }
  const host_code_page& page() const { return page_; }
  const code_page_encoder& encoder() const { return encoder_; }
  // The CREATE TABLE statement that declares the columns to SQL.
  std::string declaration() const;
  // The key column (record_number is column 0), 0 when none can be searched for.
  int key_column() const { return key_column_; }
  const std::string& key_name() const;
  // Records the type allocated when the table was made: the planner's guess of its rows.
  std::int64_t records_estimate() const { return records_estimate_; }

 private:
  table_options options_;
  host_code_page page_{};
  code_page_encoder encoder_;
  table_columns columns_;
  int key_column_ = 0;
  std::int64_t records_estimate_ = 0;
};

// One statement's view of the file: the shared lock, held while it lives,
// and the layout, record type and columns as the file has them now.
class table_read {
 public:
  // Throws source_error naming the file: it cannot be read or locked
  // ("another program is using it"), it is damaged or in another byte
  // order, the record type is gone, or its columns changed since the table
  // was made.
  explicit table_read(const record_table& table);
  ~table_read();
  table_read(const table_read&) = delete;
  table_read& operator=(const table_read&) = delete;

  db_file& file() { return file_.get(); }
  const db_layout& layout() const { return layout_; }
  int record_type() const { return record_type_; }
  const table_plan& plan() const { return plan_; }
  // The values of the columns of record `number` at `bytes`; link values
  // only when `links` (they need to know which linked records are in use,
  // which reads those records: once a statement, and only when asked).
  void fill(std::int64_t number, const std::uint8_t* bytes, bool links, std::vector<export_value>& values);
  std::int64_t allocated() const { return allocated_; }
  std::int64_t record_words() const { return record_words_; }
  // Throws source_error when a read of the file failed.
  void check_reads() const;

 private:
  void release_lock();

  const record_table& table_;
  int lock_handle_ = -1;
  guarded_file file_;
  db_layout layout_;
  int record_type_ = 0;
  table_plan plan_, plan_without_links_;
  std::unique_ptr<column_values> values_, values_without_links_;
  std::int64_t allocated_ = 0, record_words_ = 0;
};

}  // namespace kesta::dbtool
