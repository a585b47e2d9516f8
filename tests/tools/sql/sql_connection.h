// An in-memory SQLite connection with the kesta module registered, and the
// rows of a query as text, for the tests of SQL on database files.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

namespace kesta_test {

// Rows as text, "|" between columns: NULL, numbers, 'texts' and x'blobs' as
// SQL's quote() writes them, so that a type shows as well as a value.
class sql_connection {
 public:
  sql_connection() {
    static const bool registered = [] {
      return sqlite3_auto_extension(reinterpret_cast<void (*)()>(sqlite3_extension_init)) == SQLITE_OK;
    }();
    EXPECT_TRUE(registered);
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
  }
  ~sql_connection() { sqlite3_close(db_); }
  sql_connection(const sql_connection&) = delete;
  sql_connection& operator=(const sql_connection&) = delete;

  sqlite3* get() const { return db_; }

  // The rows, or the one line "error: MESSAGE".
  std::vector<std::string> rows(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return {std::string("error: ") + sqlite3_errmsg(db_)};
    int status;
    while ((status = sqlite3_step(st)) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) line += "|";
        line += quoted(st, i);
      }
      out.push_back(line);
    }
    if (status != SQLITE_DONE) out = {std::string("error: ") + sqlite3_errmsg(db_)};
    sqlite3_finalize(st);
    return out;
  }

  // Runs statements that return no rows; fails the test on an error.
  void run(const std::string& sql) const {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }

 private:
  static std::string quoted(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_NULL: return "NULL";
      case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st, i));
      case SQLITE_FLOAT: return std::to_string(sqlite3_column_double(st, i));
      case SQLITE_TEXT: return "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))) + "'";
      default: {
        static const char digits[] = "0123456789ABCDEF";
        const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
        std::string hex = "x'";
        for (int k = 0; k < sqlite3_column_bytes(st, i); ++k) {
          hex += digits[b[k] >> 4];
          hex += digits[b[k] & 15];
        }
        return hex + "'";
      }
    }
  }

  sqlite3* db_ = nullptr;
};

}  // namespace kesta_test
