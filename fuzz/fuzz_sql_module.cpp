// The kesta module's open and scan: the input is a database file, made the
// tables of an SQLite connection and read every way the module plans: a
// scan, record numbers by position, a range, and equalities that search the
// hash table. An SQL error is an answer; a crash, a sanitizer report or a
// key search that gives more rows than the scan with the same condition is
// a finding.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

namespace {

constexpr int ROW_LIMIT = 20000;   // rows read of one statement: enough to walk what a small file holds

// Rows of `sql` (up to the limit), or -1 on an SQL error.
long long count_rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;
  long long rows = 0;
  int status;
  while (rows < ROW_LIMIT && (status = sqlite3_step(st)) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) sqlite3_column_text(st, i);
    ++rows;
  }
  if (rows < ROW_LIMIT && status != SQLITE_DONE) rows = -1;
  sqlite3_finalize(st);
  return rows;
}

std::vector<std::string> texts(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  sqlite3_finalize(st);
  return out;
}

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered =
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(sqlite3_extension_init)) == SQLITE_OK;
  if (!registered) kesta_fuzz::check_failed("the module could not be registered");
  std::string path = kesta_fuzz::write_scratch("file.db", data, size);
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  std::string literal = "'";
  for (char c : path) literal += c == '\'' ? std::string("''") : std::string(1, c);
  literal += "'";
  if (count_rows(db, "SELECT kesta_tables(" + literal + ")") == 1) {
    for (const std::string& table : texts(db, "SELECT name FROM sqlite_temp_schema WHERE type = 'table'")) {
      const std::string t = "temp." + quoted(table);
      count_rows(db, "SELECT * FROM " + t);
      count_rows(db, "SELECT * FROM " + t + " WHERE record_number = 3");
      count_rows(db, "SELECT * FROM " + t + " WHERE record_number BETWEEN 2 AND 40 ORDER BY record_number");
      for (const std::string& column : texts(db, "SELECT name FROM pragma_table_info(" + quoted(table) + ", 'temp')")) {
        for (const char* value : {"1", "'A'", "x'4120'"}) {
          const std::string where = quoted(column) + " = " + value;
          long long searched = count_rows(db, "SELECT * FROM " + t + " WHERE " + where);
          long long scanned = count_rows(db, "SELECT * FROM " + t + " WHERE +" + where);
          // A record the search meets twice is one row.
          if (searched > scanned && scanned >= 0 && scanned < ROW_LIMIT)
            kesta_fuzz::check_failed("a key search gave more rows than a scan");
        }
      }
    }
  }
  sqlite3_close(db);
  return 0;
}
