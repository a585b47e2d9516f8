// sql_bench FILE.db FILE.sqlite [LOOKUPS]: the same queries through the kesta
// module on FILE.db and on the table that `dbtool export --format sqlite`
// wrote of it: a full scan with an aggregate, and LOOKUPS (default one
// million) key lookups, as one join from a table of keys and as one
// statement each. The scan is the best of three runs, the lookups one run
// each; the results of both sides must agree.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sql/kesta_module.h"

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

namespace {

sqlite3* open(const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sql_bench: %s: %s\n", path, sqlite3_errmsg(db));
    std::exit(1);
  }
  return db;
}

// The first row of `sql`, its columns joined by "|".
std::string first_row(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  std::string row;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sql_bench: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::exit(1);
  }
  int status = sqlite3_step(st);
  for (int i = 0; status == SQLITE_ROW && i < sqlite3_column_count(st); ++i) {
    const unsigned char* text = sqlite3_column_text(st, i);
    row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  while (status == SQLITE_ROW) status = sqlite3_step(st);
  if (status != SQLITE_DONE) {
    std::fprintf(stderr, "sql_bench: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::exit(1);
  }
  sqlite3_finalize(st);
  return row;
}

template <typename Run>
double once(Run run) {
  auto start = std::chrono::steady_clock::now();
  run();
  std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  return taken.count();
}

template <typename Run>
double best_of_three(Run run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    best = std::min(best, taken.count());
  }
  return best;
}

std::vector<std::string> keys_of(sqlite3* db) {
  std::vector<std::string> keys;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT key FROM k", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return keys;
}

// One statement a key, prepared once and run with each key bound.
std::string one_by_one(sqlite3* db, const std::vector<std::string>& keys) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT BALANCE FROM CUST WHERE NAME = ?", -1, &st, nullptr);
  long long found = 0, sum = 0;
  for (const std::string& key : keys) {
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++found;
      sum += sqlite3_column_int64(st, 0);
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return std::to_string(found) + "|" + std::to_string(sum);
}

void print_plan(sqlite3* db, const char* label, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    std::printf("  plan, %s: %s\n", label, reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sql_bench FILE.db FILE.sqlite [LOOKUPS]\n");
    return 2;
  }
  const long long lookups = argc > 3 ? std::atoll(argv[3]) : 1000000;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);   // each figure as soon as it is measured
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(sqlite3_extension_init));
  sqlite3* module = open(":memory:");
  first_row(module, "SELECT kesta_tables('" + std::string(argv[1]) + "')");
  sqlite3* exported = open(argv[2]);

  const std::string scan = "SELECT count(*), sum(BALANCE) FROM CUST";
  std::string a, b;
  double module_scan = best_of_three([&] { a = first_row(module, scan); });
  double table_scan = best_of_three([&] { b = first_row(exported, scan); });
  if (a != b) std::printf("sql_bench: the scans disagree: %s and %s\n", a.c_str(), b.c_str());
  const long long records = std::atoll(a.c_str());
  std::printf("sql scan:        %s records; module %.3f s, exported table %.3f s: %.2f x (goal 1.5)\n", a.c_str(),
              module_scan, table_scan, module_scan / table_scan);

  // Keys of records spread over the file, found by their record numbers.
  const std::string keys = "CREATE TEMP TABLE k AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                           "WHERE i < " + std::to_string(lookups) + ") SELECT (SELECT NAME FROM CUST WHERE "
                           "record_number = c.i * 2654435761 % " + std::to_string(records) + " + 1) AS key FROM c";
  // The same keys in both: made once, copied.
  first_row(module, keys);
  first_row(exported, "CREATE TEMP TABLE k(key TEXT)");
  {
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(module, "SELECT key FROM k", -1, &read, nullptr);
    sqlite3_prepare_v2(exported, "INSERT INTO k VALUES (?)", -1, &write, nullptr);
    sqlite3_exec(exported, "BEGIN", nullptr, nullptr, nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
      sqlite3_bind_text(write, 1, reinterpret_cast<const char*>(sqlite3_column_text(read, 0)), -1, SQLITE_TRANSIENT);
      sqlite3_step(write);
      sqlite3_reset(write);
    }
    sqlite3_exec(exported, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(read);
    sqlite3_finalize(write);
  }
  const std::string join = "SELECT count(*), sum(t.BALANCE) FROM k JOIN CUST t ON t.NAME = k.key";
  print_plan(module, "module", join);
  print_plan(exported, "exported", join);
  kesta::dbtool::module_counts before = kesta::dbtool::kesta_module_counts();
  double module_join = once([&] { a = first_row(module, join); });
  kesta::dbtool::module_counts after = kesta::dbtool::kesta_module_counts();
  std::printf("  hash table: %.1f searches, %.1f slots, %.1f reads of the file, %.2f records a lookup\n",
              static_cast<double>(after.probes - before.probes) / static_cast<double>(lookups),
              static_cast<double>(after.probed_slots - before.probed_slots) / static_cast<double>(lookups),
              static_cast<double>(after.table_reads - before.table_reads) / static_cast<double>(lookups),
              static_cast<double>(after.probed_records - before.probed_records) / static_cast<double>(lookups));
  double table_join = once([&] { b = first_row(exported, join); });
  if (a != b) std::printf("sql_bench: the lookups disagree: %s and %s\n", a.c_str(), b.c_str());
  std::printf("sql lookups:     %lld keys in one join (%s found); module %.3f s, indexed table %.3f s: %.2f x (goal 1)\n",
              lookups, a.c_str(), module_join, table_join, module_join / table_join);
  const std::vector<std::string> each = keys_of(module);
  double module_each = once([&] { a = one_by_one(module, each); });
  double table_each = once([&] { b = one_by_one(exported, each); });
  if (a != b) std::printf("sql_bench: the lookups one by one disagree: %s and %s\n", a.c_str(), b.c_str());
  std::printf("sql lookups:     %lld keys, a statement each; module %.3f s, indexed table %.3f s: %.2f x\n", lookups,
              module_each, table_each, module_each / table_each);
  sqlite3_close(module);
  sqlite3_close(exported);
  return 0;
}
