#include "export/sqlite_writer.h"

#include <string>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "build/db_source.h"
#include "export/sql_schema.h"
#include "export/streamed_file.h"

namespace kesta::dbtool {

namespace {

class database_writer : public table_writer {
 public:
  database_writer(const host_code_page& page, const std::string& target, bool replace)
      : page_(page), file_(target, replace), shown_(target) {
    // One thread, and a new file of our own that no other program opens: it
    // is held by our lock, with which SQLite's own locks would clash, so
    // SQLite takes none ("unix-none").
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file_.temporary().c_str(), &db_, flags, "unix-none") != SQLITE_OK) fail("open");
    // It is renamed only when whole: no journal is needed, and it is put on
    // the disk once, at the end.
    execute("PRAGMA journal_mode = OFF");
    execute("PRAGMA synchronous = OFF");
    execute("BEGIN");
  }

  ~database_writer() override {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }

  void begin_table(const table_shape& shape) override {
    execute(create_table_sql(shape, sql_dialect::sqlite).c_str());
    std::string insert = "INSERT INTO " + quoted_identifier(shape.table) + " VALUES (";
    for (std::size_t i = 0; i < shape.columns.size(); ++i) insert += i ? ", ?" : "?";
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    if (sqlite3_prepare_v2(db_, (insert + ")").c_str(), -1, &insert_, nullptr) != SQLITE_OK) fail("prepare");
    texts_.resize(shape.columns.size());
    after_data_ += after_data_sql(shape, sql_dialect::sqlite);
  }

  void row(const std::vector<export_value>& values) override {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const export_value& v = values[i];
      int at = static_cast<int>(i) + 1;
      int bound = SQLITE_OK;
      switch (v.kind) {
        case export_value::null: bound = sqlite3_bind_null(insert_, at); break;
        case export_value::integer: bound = sqlite3_bind_int64(insert_, at, v.number); break;
        case export_value::text:
          texts_[i].clear();
          append_utf8(texts_[i], page_, v.at, v.size);
          bound = sqlite3_bind_text(insert_, at, texts_[i].data(), static_cast<int>(texts_[i].size()), SQLITE_STATIC);
          break;
        case export_value::bytes:
          bound = sqlite3_bind_blob(insert_, at, v.at, static_cast<int>(v.size), SQLITE_STATIC);
          break;
      }
      if (bound != SQLITE_OK) fail("bind");
    }
    if (sqlite3_step(insert_) != SQLITE_DONE) fail("insert");
    sqlite3_reset(insert_);
  }

  void end_table() override {}

  void finish() override {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    // The key indexes are built once the rows are in, as loaders do.
    execute(after_data_.c_str());
    execute("COMMIT");
    if (sqlite3_close(db_) != SQLITE_OK) fail("close");
    db_ = nullptr;
    file_.commit();
  }

 private:
  void execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("write");
  }

  [[noreturn]] void fail(const char* what) {
    int after = errno;   // of the last system call that failed on the way, if any
    std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite's own words may hide the cause ("disk I/O error", "database or
    // disk is full"): the system's reason of its failed call follows.
    int code = db_ ? sqlite3_errcode(db_) & 0xFF : SQLITE_NOMEM;
    int error = db_ ? sqlite3_system_errno(db_) : 0;
    // Else the C library's, when it is the failure of a write (SQLite makes
    // other calls that fail on purpose, a look for a journal, say).
    bool write_failure = after == EFBIG || after == ENOSPC || after == EDQUOT || after == EIO || after == EROFS;
    if (error == 0 && write_failure &&
        (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_READONLY || code == SQLITE_CORRUPT))
      error = after;
    if (error != 0) reason += " (" + std::string(std::strerror(error)) + ")";
    throw source_error("cannot write " + shown_ + ": " + what + ": " + reason);
  }

  const host_code_page& page_;
  streamed_file file_;
  std::string shown_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::string after_data_;
  std::vector<std::string> texts_;   // a text bound to a column lives until the row is in
};

}  // namespace

std::unique_ptr<table_writer> sqlite_writer(const host_code_page& page, const std::string& target, bool replace) {
  return std::make_unique<database_writer>(page, target, replace);
}

}  // namespace kesta::dbtool
