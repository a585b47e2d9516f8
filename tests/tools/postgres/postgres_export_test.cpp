// Into PostgreSQL: the psql script and the direct load, each into a fresh
// database of a server the test starts, compared value for value with the
// SQLite export of the same file; refusals, rollbacks, secrets; the schema
// accepted by both engines, the record types counted.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/db_fixture.h"
#include "pg_server.h"
#include "read/db_file.h"
#include "read/db_layout.h"
#include "read/record_walk.h"

namespace {

using namespace kesta_test;
using row = pg_server::row;

// Every type code, texts that need escapes in COPY and CSV (quote, tab,
// backslash, CR, LF, an empty text, cp437 bytes), a keyed type, link values
// that name records in use, one that names none and a 0.
const char* const source = R"({
  "record_types": [
    {"name": "CUST", "text": "Customers' file", "key_field": "CUSTNO", "records": [
      {"fields": {"CUSTNO": "C1", "NOTE": "tab\there\\back", "N1": -7, "N2": -70000, "D3": 5, "M4": 2147483647,
                  "B6": "0102", "N7": 65535, "B8": "ff", "H": "abcdef"},
       "raw": [{"at": 60, "hex": "0200000007000000" }]},
      {"fields": {"CUSTNO": "C2", "NOTE": "say \"hi\",\r\nbye", "D3": 32768},
       "raw": [{"at": 60, "hex": "01000000"}]},
      {"fields": {"CUSTNO": "C3", "NOTE": "caf\u0082 \u00e1\u00e9"}},
      {"free": true},
      {"fields": {"CUSTNO": "C5", "NOTE": ""}}]},
    {"name": "ORDER", "text": "Orders", "records": [
      {"fields": {"QTY": 3}, "raw": [{"at": 6, "hex": "05000000"}]},
      {"fields": {"QTY": -1}, "raw": [{"at": 6, "hex": "04000000"}]}]}],
  "fields": [{"name": "CUSTNO", "record_type": 1, "type": 5, "length": 4},
             {"name": "NOTE", "record_type": 1, "type": 5, "length": 16},
             {"name": "N1", "record_type": 1, "type": 1}, {"name": "N2", "record_type": 1, "type": 2},
             {"name": "D3", "record_type": 1, "type": 3}, {"name": "M4", "record_type": 1, "type": 4},
             {"name": "B6", "record_type": 1, "type": 6}, {"name": "N7", "record_type": 1, "type": 7},
             {"name": "B8", "record_type": 1, "type": 8}, {"name": "H", "record_type": 1, "type": 100, "length": 3},
             {"name": "QTY", "record_type": 2, "type": 1}],
  "links": [{"type_a": "CUST", "type_b": "ORDER", "offset_a": 31, "offset_b": 4}]
})";

// The tables of a SQLite database, each as its rows in record-number order,
// blobs as lower-case hex, NULL as nullopt.
std::vector<std::vector<row>> sqlite_tables(const fs::path& file, const std::vector<std::string>& tables) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::vector<row>> out;
  for (const std::string& table : tables) {
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY record_number";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::vector<row> rows;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      row line;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_NULL) {
          line.push_back(std::nullopt);
        } else if (sqlite3_column_type(st, i) == SQLITE_BLOB) {
          const auto* at = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
          std::string hex;
          for (int k = 0; k < sqlite3_column_bytes(st, i); ++k) {
            hex += "0123456789abcdef"[at[k] >> 4];
            hex += "0123456789abcdef"[at[k] & 15];
          }
          line.push_back(hex);
        } else {
          line.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        }
      }
      rows.push_back(line);
    }
    sqlite3_finalize(st);
    out.push_back(rows);
  }
  sqlite3_close(db);
  return out;
}

// The same tables in PostgreSQL, bytea as hex.
std::vector<std::vector<row>> pg_tables(pg_server& pg, const std::string& database,
                                        const std::vector<std::string>& tables) {
  std::vector<std::vector<row>> out;
  for (const std::string& table : tables) {
    std::string columns;
    for (const row& c : pg.rows(database, "SELECT column_name, data_type FROM information_schema.columns WHERE "
                                          "table_name = '" + table + "' ORDER BY ordinal_position")) {
      std::string quoted = "\"" + *c[0] + "\"";
      columns += (columns.empty() ? "" : ", ") + (*c[1] == "bytea" ? "encode(" + quoted + ", 'hex')" : quoted);
    }
    out.push_back(pg.rows(database, "SELECT " + columns + " FROM \"" + table + "\" ORDER BY record_number"));
  }
  return out;
}

struct loaded {
  temp_dir dir;
  pg_server pg;
  std::string dbtool = DBTOOL;
  fs::path file = dir / "file.db";
  loaded() { build_db(file, source); }
  child_result run(const std::string& arguments) { return run_child(dbtool + " " + arguments, dir.path()); }
  std::string to(const std::string& database) { return "export --to " + shell_quoted(pg.conninfo(database)) + " "; }
};

TEST(postgres_export, script_and_direct_load_hold_every_value_of_the_sqlite_export) {
  loaded t;
  ASSERT_TRUE(t.pg.ready());
  ASSERT_EQ(t.run("export --format sqlite " + t.file.string() + " " + (t.dir / "out.sqlite").string()).status, 0);
  const std::vector<std::string> tables = {"CUST", "ORDER"};
  auto expected = sqlite_tables(t.dir / "out.sqlite", tables);
  ASSERT_EQ(expected[0].size(), 4u);
  EXPECT_EQ(expected[0][0][11], "2");           // a link value of a record in use
  EXPECT_EQ(expected[0][0][12], std::nullopt);  // record 7 of ORDER is not one
  EXPECT_EQ(expected[0][1][5], std::nullopt);   // the empty value of type code 3
  EXPECT_EQ(expected[0][3][2], "");             // an empty text
  EXPECT_EQ(expected[1][0][2], "5");
  EXPECT_EQ(expected[1][1][2], std::nullopt);   // record 4 of CUST is free

  t.pg.create_database("script");
  child_result script = t.run("export --format postgres " + t.file.string() + " " + (t.dir / "out.sql").string());
  ASSERT_EQ(script.status, 0) << script.err;
  child_result psql = run_child(t.pg.psql() + "-d " + shell_quoted(t.pg.conninfo("script")) + " -f " +
                                    shell_quoted((t.dir / "out.sql").string()),
                                t.dir.path());
  ASSERT_EQ(psql.status, 0) << psql.err;

  t.pg.create_database("direct");
  child_result direct = t.run(t.to("direct") + t.file.string());
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(direct.out + direct.err, "");

  for (const char* database : {"script", "direct"}) {
    EXPECT_EQ(pg_tables(t.pg, database, tables), expected) << database;
    // Keys indexed, links as foreign keys that hold, the record types' texts as comments.
    EXPECT_EQ(t.pg.rows(database, "SELECT indexname FROM pg_indexes WHERE tablename = 'CUST' ORDER BY 1"),
              (std::vector<row>{{"CUST_key"}, {"CUST_pkey"}}))
        << database;
    EXPECT_EQ(t.pg.rows(database, "SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND convalidated"),
              std::vector<row>{{"6"}})
        << database;
    EXPECT_EQ(t.pg.rows(database, "SELECT obj_description('\"CUST\"'::regclass), "
                                  "col_description('\"ORDER\"'::regclass, 3)"),
              (std::vector<row>{{"record type 1: Customers' file", "link 1 with CUST"}}))
        << database;
    EXPECT_EQ(t.pg.rows(database, "SELECT data_type FROM information_schema.columns WHERE table_name = 'CUST' "
                                  "AND column_name IN ('N1', 'N2', 'NOTE', 'B6') ORDER BY column_name"),
              (std::vector<row>{{"bytea"}, {"smallint"}, {"integer"}, {"text"}}))
        << database;
  }
}

// A second load of the same tables is refused and changes nothing; with
// --replace they are made again. A failure at the last statement, and a
// server stopped, roll everything back.
TEST(postgres_export, a_failed_load_leaves_the_database_as_it_was) {
  loaded t;
  ASSERT_TRUE(t.pg.ready());
  t.pg.create_database("db");
  ASSERT_EQ(t.run(t.to("db") + t.file.string()).status, 0);
  ASSERT_TRUE(t.pg.query("db", "UPDATE \"ORDER\" SET \"QTY\" = 99 WHERE record_number = 2"));
  child_result again = t.run(t.to("db") + t.file.string());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("\"CUST\", \"ORDER\" exist already (--replace"), std::string::npos) << again.err;
  EXPECT_EQ(t.pg.rows("db", "SELECT \"QTY\" FROM \"ORDER\" WHERE record_number = 2"), std::vector<row>{{"99"}});
  child_result replaced = t.run(t.to("db") + "--replace " + t.file.string());
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(t.pg.rows("db", "SELECT \"QTY\" FROM \"ORDER\" WHERE record_number = 2"), std::vector<row>{{"-1"}});

  // The name of the last index is taken: everything loaded before it goes.
  t.pg.create_database("late");
  ASSERT_TRUE(t.pg.query("late", "CREATE SEQUENCE \"CUST_key\""));
  child_result late = t.run(t.to("late") + t.file.string());
  EXPECT_EQ(late.status, 1);
  EXPECT_NE(late.err.find("\"CUST_key\" already exists"), std::string::npos) << late.err;
  EXPECT_EQ(t.pg.rows("late", "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), std::vector<row>{{"0"}});

  // Into a schema of its own, made when missing.
  child_result schema = t.run(t.to("late") + "--schema 'old data' " + t.file.string());
  EXPECT_EQ(schema.status, 0) << schema.err;
  EXPECT_EQ(t.pg.rows("late", "SELECT count(*) FROM \"old data\".\"CUST\""), std::vector<row>{{"4"}});

  // The server gone: libpq's message, status 1.
  t.pg.stop();
  child_result stopped = t.run(t.to("db") + "--replace " + t.file.string());
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.err.find("dbtool: cannot connect to user=postgres dbname=db host=" + t.pg.folder().string() + ": "),
            std::string::npos)
      << stopped.err;
  EXPECT_NE(stopped.err.find("No such file or directory"), std::string::npos) << stopped.err;
  ASSERT_TRUE(t.pg.start());
  EXPECT_EQ(t.pg.rows("db", "SELECT count(*) FROM \"ORDER\""), std::vector<row>{{"2"}});
}

// A file of `count` records in use, each holding its number: made empty by
// the builder, then given its records in one write.
void build_many(const fs::path& file, int count) {
  build_db(file, R"({"record_types": [{"name": "MANY", "per_extent": )" + std::to_string(count) +
                     R"(, "next_record": )" + std::to_string(count + 1) + R"(}],
                     "fields": [{"name": "N", "record_type": 1, "type": 2}]})");
  kesta::dbtool::db_file db;
  std::string reason;
  ASSERT_TRUE(db.open(file.string(), reason)) << reason;
  kesta::dbtool::db_layout layout = kesta::dbtool::read_layout(db, [](const kesta::dbtool::problem&) {});
  std::int64_t at = kesta::dbtool::record_position(layout, 1, 1);
  ASSERT_GT(at, 0);
  auto bytes = read_bytes(file);
  for (int n = 1; n <= count; ++n) {
    std::uint8_t* record = bytes.data() + at + 8 * static_cast<std::int64_t>(n - 1);
    record[0] = 1;   // word 1: the record type
    std::memcpy(record + 4, &n, 4);
  }
  write_bytes(file, bytes);
}

// The server stopped while the rows stream in: the load fails with libpq's
// message, and the database holds nothing of it once the server is back.
TEST(postgres_export, a_server_stopped_during_the_load_keeps_nothing_of_it) {
  loaded t;
  ASSERT_TRUE(t.pg.ready());
  build_many(t.dir / "many.db", 3000000);
  t.pg.create_database("db");
  const fs::path status = t.dir / "status";
  std::string command = "(" + t.dbtool + " " + t.to("db") + (t.dir / "many.db").string() + " >" +
                        (t.dir / "out").string() + " 2>" + (t.dir / "err").string() + "; echo $? >" +
                        (t.dir / "status.new").string() + "; mv " + (t.dir / "status.new").string() + " " +
                        status.string() + ") &";
  ASSERT_EQ(std::system(command.c_str()), 0);
  bool copying = false;
  for (int i = 0; i < 2000 && !copying && !fs::exists(status); ++i) {
    copying = !t.pg.rows("postgres", "SELECT 1 FROM pg_stat_activity WHERE query LIKE 'COPY%' AND state = 'active'")
                   .empty();
    if (!copying) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(copying) << "the load was not seen copying: " << read_text(t.dir / "err");
  t.pg.stop();
  for (int i = 0; i < 3000 && !fs::exists(status); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(status));
  EXPECT_EQ(read_text(status), "1\n");
  std::string err = read_text(t.dir / "err");
  EXPECT_EQ(err.rfind("dbtool: cannot load into user=postgres dbname=db host=", 0), 0u) << err;
  ASSERT_TRUE(t.pg.start());
  EXPECT_EQ(t.pg.rows("db", "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), std::vector<row>{{"0"}});
}

// A password on the command line is refused before any connection, and
// never shown; libpq's own places are used as libpq uses them.
TEST(postgres_export, passwords_come_only_from_libpqs_own_places) {
  loaded t;
  ASSERT_TRUE(t.pg.ready());
  for (const std::string& target :
       {"host=" + t.pg.folder().string() + " dbname=postgres password=hunter2",
        "postgresql://postgres:hunter2@/postgres?host=" + t.pg.folder().string()}) {
    child_result r = t.run("export --to " + shell_quoted(target) + " " + t.file.string());
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("PGPASSWORD or ~/.pgpass"), std::string::npos) << r.err;
  }
  // A user that must give one: from PGPASSWORD it is taken, without it the
  // server's refusal comes back.
  ASSERT_TRUE(t.pg.query("postgres", "CREATE ROLE loader LOGIN PASSWORD 'pw-for-test'"));
  ASSERT_TRUE(t.pg.query("postgres", "GRANT CREATE ON SCHEMA public TO loader"));
  ASSERT_TRUE(t.pg.query("postgres", "ALTER SYSTEM SET password_encryption = 'scram-sha-256'"));
  write_text(t.pg.folder() / "data" / "pg_hba.conf", "local all loader scram-sha-256\nlocal all all trust\n");
  ASSERT_TRUE(t.pg.query("postgres", "SELECT pg_reload_conf()"));
  const std::string as_loader = "export --to " + shell_quoted("host=" + t.pg.folder().string() + " user=loader dbname=postgres") + " ";
  child_result refused = t.run(as_loader + t.file.string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("password"), std::string::npos) << refused.err;
  child_result taken = run_child("PGPASSWORD=pw-for-test " + t.dbtool + " " + as_loader + t.file.string(),
                                 t.dir.path());
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_EQ(t.pg.rows("postgres", "SELECT tableowner FROM pg_tables WHERE tablename = 'CUST'"),
            std::vector<row>{{"loader"}});
}

// dbtool schema as each engine takes it, and dbtool types counting exactly.
TEST(postgres_export, schema_is_taken_by_both_engines_and_types_count_exactly) {
  loaded t;
  ASSERT_TRUE(t.pg.ready());
  child_result pg = t.run("schema --dialect postgres " + t.file.string());
  ASSERT_EQ(pg.status, 0) << pg.err;
  t.pg.create_database("schema");
  ASSERT_TRUE(t.pg.query("schema", pg.out));
  EXPECT_EQ(t.pg.rows("schema", "SELECT count(*) FROM pg_constraint WHERE contype = 'f'"), std::vector<row>{{"6"}});
  child_result lite = t.run("schema " + t.file.string());
  ASSERT_EQ(lite.status, 0) << lite.err;
  write_text(t.dir / "schema.sql", lite.out);
  child_result taken = run_child("sqlite3 " + (t.dir / "s.sqlite").string() + " < " + (t.dir / "schema.sql").string() +
                                     " && sqlite3 " + (t.dir / "s.sqlite").string() +
                                     " \"SELECT count(*) FROM pragma_foreign_key_list('CUST'); "
                                     "SELECT name FROM sqlite_schema WHERE type = 'index'\"",
                                 t.dir.path());
  EXPECT_EQ(taken.out, "3\nCUST_key\n") << taken.err;

  child_result types = t.run("types " + t.file.string());
  EXPECT_EQ(types.out, "1\tCUST\tCustomers' file\t10\t4\tkeyed\n2\tORDER\tOrders\t1\t2\tunkeyed\n");
  auto json = nlohmann::json::parse(t.run("types --json " + t.file.string()).out);
  EXPECT_EQ(json["record_types"][0]["records"], 4);
  EXPECT_EQ(json["record_types"][1]["keyed"], false);
}

}  // namespace
