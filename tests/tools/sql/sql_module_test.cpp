// The kesta module: the tables it makes of database files against the
// tables the SQLite export writes, its plans, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/db_create.h"
#include "support/db_fixture.h"
#include "export/db_export.h"
#include "tools/export/export_sources.h"
#include "platform/host_handles.h"
#include "platform/host_durable_files.h"
#include "sql/kesta_module.h"
#include "sql_connection.h"

namespace {

using namespace kesta_test;
using kesta::dbtool::export_database;
using kesta::dbtool::export_format;
using kesta::dbtool::export_options;
using kesta::dbtool::kesta_module_counts;
using rows = std::vector<std::string>;

// Keyed customers with cp437 texts (0x81 is u with two dots, 0x82 e acute),
// orders that link to them, a deleted slot on a key's path, a free record,
// a record that holds another type in word 1, and a key padded with NULs.
// Word 4 of an order (byte 6) holds link 1's first value: a customer's
// record number, or the free record 3, which no link value shows.
const char* const linked_source = R"({
  "header": {"hash_slots": 13},
  "record_types": [
    {"name": "CUST", "text": "Customers", "key_field": "CUSTNO", "per_extent": 2, "extents": 3, "records": [
      {"fields": {"CUSTNO": "C1", "CITY": "Z\u0081rich", "BAL": 10}},
      {"fields": {"CUSTNO": "C2", "CITY": "Caf\u0082, \"quoted\"", "BAL": -5}, "deleted_before": 2},
      {"free": true},
      {"fields": {"CUSTNO": "C4", "CITY": "", "BAL": 0}, "word1": 2},
      {"fields": {"CITY": "nul-padded", "BAL": 7}, "raw": [{"at": 4, "hex": "43350000"}]}]},
    {"name": "ORDER", "key_field": "QTY", "records": [
      {"fields": {"QTY": 3}, "raw": [{"at": 6, "hex": "02000000"}]},
      {"fields": {"QTY": 4}, "raw": [{"at": 6, "hex": "01000000"}]},
      {"fields": {"QTY": 5}},
      {"fields": {"QTY": 6}, "raw": [{"at": 6, "hex": "03000000"}]}]}],
  "fields": [{"name": "CUSTNO", "record_type": "CUST", "type": 5, "length": 4},
             {"name": "CITY", "record_type": "CUST", "type": 5, "length": 16},
             {"name": "BAL", "record_type": "CUST", "type": 2},
             {"name": "QTY", "record_type": "ORDER", "type": 1}],
  "links": [{"type_a": "ORDER", "type_b": "CUST", "offset_a": 4, "offset_b": 15}]
})";

const char* const names_source = R"({
  "record_types": [{"name": "A \"B\"", "records": [{"fields": {"x": 1, "X": 2, "record_number": 3}}]},
                   {"name": "a \"b\"", "records": [{}]}, {"name": "sqlite_master", "records": [{}]}, {"name": ""}],
  "fields": [{"name": "x", "record_type": 1, "type": 1}, {"name": "X", "record_type": 1, "type": 1},
             {"name": "record_number", "record_type": 1, "type": 1}]
})";

std::string literal(const fs::path& p) { return "'" + p.string() + "'"; }

void export_sqlite(const fs::path& file, const fs::path& out, const std::string& encoding, bool all) {
  export_options o;
  o.format = export_format::sqlite;
  o.output = out.string();
  o.encoding = encoding;
  o.all = all;
  std::FILE* stream = std::tmpfile();
  export_database(file.string(), o, stream);
  std::fclose(stream);
}

// Every table kesta_tables makes has the columns, declared types and rows of
// the table of the same name that the export wrote.
TEST(sql_module, every_table_equals_the_export_in_columns_types_and_values) {
  for (const char* source : {all_types_source, linked_source, names_source}) {
    for (const char* encoding : {"cp437", "latin1"}) {
      for (bool all : {false, true}) {
        SCOPED_TRACE(std::string(encoding) + (all ? " all" : "") + "\n" + source);
        temp_dir dir;
        build_db(dir / "file.db", source);
        export_sqlite(dir / "file.db", dir / "out.sqlite", encoding, all);
        sql_connection sql;
        sql.run("ATTACH " + literal(dir / "out.sqlite") + " AS e");
        std::string options = std::string(", 'encoding=") + encoding + "'" + (all ? ", 'all=1'" : "");
        rows made = sql.rows("SELECT kesta_tables(" + literal(dir / "file.db") + ", 'temp'" + options + ")");
        rows exported = sql.rows("SELECT group_concat(name, ', ') FROM e.sqlite_schema WHERE type = 'table'");
        ASSERT_EQ(made, exported);
        for (const std::string& table : sql.rows("SELECT name FROM e.sqlite_schema WHERE type = 'table'")) {
          std::string name = table.substr(1, table.size() - 2);   // unquoted
          std::string info = "SELECT name, type, pk FROM pragma_table_info(" + table + ", ";
          EXPECT_EQ(sql.rows(info + "'temp')"), sql.rows(info + "'e')")) << name;
          std::string quoted_name = "\"";
          for (char c : name) quoted_name += c == '"' ? std::string("\"\"") : std::string(1, c);
          quoted_name += "\"";
          rows read = sql.rows("SELECT * FROM temp." + quoted_name);
          EXPECT_EQ(read, sql.rows("SELECT * FROM e." + quoted_name)) << name;
          EXPECT_FALSE(!read.empty() && read[0].rfind("error", 0) == 0) << read[0];
        }
      }
    }
  }
}

struct linked_file {
  temp_dir dir;
  sql_connection sql;
  linked_file() {
    build_db(dir / "file.db", linked_source);
    export_sqlite(dir / "file.db", dir / "out.sqlite", "cp437", false);
    sql.run("ATTACH " + literal(dir / "out.sqlite") + " AS e");
    sql.run("SELECT kesta_tables(" + literal(dir / "file.db") + ")");
  }
  std::string plan(const std::string& query) const {
    std::string all;
    for (const std::string& line : sql.rows("EXPLAIN QUERY PLAN " + query)) all += line + "\n";
    return all;
  }
};

// A key equality is answered by the hash table: one search a stored form of
// the key (blanks, then NULs after it), a record or two read, no scan; the
// rows are those a scan finds with the same condition, whatever the kind of
// value compared.
TEST(sql_module, a_key_equality_is_searched_in_the_hash_table_and_agrees_with_a_scan) {
  linked_file f;
  for (std::string condition :
       {"CUSTNO = 'C2'", "CUSTNO = 'C5'", "CUSTNO = 'C3'", "CUSTNO = 'C9'", "CUSTNO = 'C2 '", "CUSTNO = NULL",
        "CUSTNO = x'43322020'", "CUSTNO = 'C2' COLLATE NOCASE", "CUSTNO = 'c2' COLLATE NOCASE",
        "CUSTNO IN ('C1', 'C5', 'none')"}) {
    SCOPED_TRACE(condition);
    std::string query = "SELECT * FROM CUST WHERE " + condition;
    kesta::dbtool::module_counts before = kesta_module_counts();
    rows found = f.sql.rows(query);
    kesta::dbtool::module_counts after = kesta_module_counts();
    EXPECT_EQ(found, f.sql.rows("SELECT * FROM e.CUST WHERE " + condition));
    bool collated = condition.find("NOCASE") != std::string::npos;
    EXPECT_EQ(f.plan(query).find("CUSTNO: hash probe") != std::string::npos, !collated) << f.plan(query);
    if (!collated && condition != "CUSTNO = NULL") {
      EXPECT_EQ(after.scanned_records, before.scanned_records);
      EXPECT_LE(after.probed_records - before.probed_records, 3 * (after.probes - before.probes));
    }
    if (condition == "CUSTNO = 'C2'") {
      EXPECT_EQ(after.probes - before.probes, 2);   // padded with blanks, with NULs
    }
  }
  EXPECT_EQ(f.sql.rows("SELECT record_number, CITY FROM CUST WHERE CUSTNO = 'C2'"), rows{"2|'Café, \"quoted\"'"});
  EXPECT_EQ(f.sql.rows("SELECT record_number FROM CUST WHERE CUSTNO = 'C5'"), rows{"5"});   // padded with NULs
  EXPECT_EQ(f.sql.rows("SELECT record_number FROM CUST WHERE CUSTNO = 'C4'"), rows{"4"});   // word 1 another type
  // A numeric key, compared with a number, a whole real or digits.
  for (const char* value : {"4", "4.0", "'4'", "4.5", "70000"})
    EXPECT_EQ(f.sql.rows(std::string("SELECT record_number FROM \"ORDER\" WHERE QTY = ") + value),
              f.sql.rows(std::string("SELECT record_number FROM e.\"ORDER\" WHERE QTY = ") + value)) << value;
}

// record_number by position: an equality reads one record, a range the
// records in it; a link column finds the linked record the same way. The
// rows come in record-number order, so ORDER BY record_number needs no sort.
TEST(sql_module, record_numbers_are_found_by_position_and_links_join_through_them) {
  linked_file f;
  for (std::string condition :
       {"record_number = 4", "record_number = 3", "record_number = 99", "record_number = 0", "record_number = 2.0",
        "record_number = 2.5", "record_number = NULL", "record_number = '2'", "rowid = 5",
        "record_number > 2", "record_number >= 2 AND record_number < 5", "record_number <= 1.5",
        "record_number > 1.5 AND rowid < 4.5", "record_number > -9223372036854775808", "record_number < 'x'",
        "record_number > NULL", "record_number BETWEEN 6 AND 2"}) {
    SCOPED_TRACE(condition);
    kesta::dbtool::module_counts before = kesta_module_counts();
    rows found = f.sql.rows("SELECT * FROM CUST WHERE " + condition);
    kesta::dbtool::module_counts after = kesta_module_counts();
    EXPECT_EQ(found, f.sql.rows("SELECT * FROM e.CUST WHERE " + condition));
    if (condition == "record_number = 4") {
      EXPECT_EQ(after.scanned_records - before.scanned_records, 1);
    }
  }
  EXPECT_NE(f.plan("SELECT * FROM CUST WHERE record_number = 4").find("record_number: by position"), std::string::npos);
  EXPECT_NE(f.plan("SELECT * FROM CUST WHERE record_number > 4").find("record_number: range by position"),
            std::string::npos);
  std::string sorted = f.plan("SELECT * FROM CUST WHERE record_number > 1 ORDER BY record_number");
  EXPECT_EQ(sorted.find("ORDER BY"), std::string::npos) << sorted;

  const std::string join = "SELECT o.record_number, o.QTY, c.CUSTNO, c.CITY FROM %s\"ORDER\" o "
                           "JOIN %sCUST c ON c.record_number = o.link1_a1 ORDER BY o.record_number";
  auto with = [&](const std::string& prefix) {
    std::string q = join;
    for (std::size_t at; (at = q.find("%s")) != std::string::npos;) q.replace(at, 2, prefix);
    return q;
  };
  EXPECT_EQ(f.sql.rows(with("")), (rows{"1|3|'C2'|'Café, \"quoted\"'", "2|4|'C1'|'Zürich'"}));
  EXPECT_EQ(f.sql.rows(with("")), f.sql.rows(with("e.")));
  EXPECT_NE(f.plan(with("")).find("SCAN c VIRTUAL TABLE INDEX 1:record_number: by position"), std::string::npos)
      << f.plan(with(""));
  // An aggregate, a GROUP BY and a window function run over the module as over a table.
  for (const char* q : {"SELECT count(*), sum(BAL), max(CITY) FROM ", "SELECT BAL > 0, count(*) FROM "}) {
    std::string tail = std::string(q).rfind("SELECT BAL", 0) == 0 ? " GROUP BY 1" : "";
    EXPECT_EQ(f.sql.rows(q + std::string("CUST") + tail), f.sql.rows(q + std::string("e.CUST") + tail));
  }
  EXPECT_EQ(f.sql.rows("SELECT CUSTNO, rank() OVER (ORDER BY BAL DESC) FROM CUST"),
            f.sql.rows("SELECT CUSTNO, rank() OVER (ORDER BY BAL DESC) FROM e.CUST"));
}

TEST(sql_module, writes_are_refused_and_the_file_is_unchanged) {
  linked_file f;
  std::vector<std::uint8_t> before = read_bytes(f.dir / "file.db");
  for (const char* change : {"INSERT INTO CUST(CUSTNO) VALUES ('N')", "UPDATE CUST SET BAL = 0",
                             "DELETE FROM CUST WHERE record_number = 1"}) {
    rows result = f.sql.rows(change);
    ASSERT_EQ(result.size(), 1u) << change;
    EXPECT_NE(result[0].find("the table is read-only"), std::string::npos) << result[0];
  }
  EXPECT_EQ(read_bytes(f.dir / "file.db"), before);
}

// Each fault is an SQL error that names the file and the reason; nothing
// else is made of the file.
TEST(sql_module, files_that_cannot_be_read_are_errors_naming_file_and_reason) {
  temp_dir dir;
  build_db(dir / "file.db", linked_source);
  kesta::dbtool::create_database(linked_source, (dir / "foreign.db").string(), kesta::dbtool::byte_order::both);
  build_db(dir / "short.db", linked_source);
  truncate_to(dir / "short.db", 200);
  fs::create_directory(dir / "closed");
  build_db(dir / "closed" / "file.db", R"({"record_types": [{"name": "T"}],
    "fields": [{"name": "F", "record_type": 1, "type": 1}]})");
  fs::create_directory(dir / "closed" / "upasswd");   // there, and no one can read it as a file
  struct refusal {
    std::string create, reason;
  } cases[] = {
      {"kesta(file=" + literal(dir / "foreign.db") + ", type=CUST)", "another byte order"},
      {"kesta(file=" + literal(dir / "short.db") + ", type=CUST)", "short.db: "},
      {"kesta(file=" + literal(dir / "none.db") + ", type=CUST)", "none.db: No such file or directory"},
      {"kesta(file=" + literal(dir.path()) + ", type=CUST)", "is a directory"},
      {"kesta(file=" + literal(dir / "file.db") + ", type=NONE)", "no record type is named \"NONE\""},
      {"kesta(file=" + literal(dir / "file.db") + ", number=9)", "no record type has the number 9"},
      {"kesta(file=" + literal(dir / "file.db") + ")", "type="},
      {"kesta(file=" + literal(dir / "file.db") + ", type=CUST, colour=red)", "colour: no such argument"},
      {"kesta(file=" + literal(dir / "file.db") + ", type=CUST, encoding=utf-8)", "encoding utf-8"},
      {"kesta(file=" + literal(dir / "file.db") + "x, type=CUST)", "the quotes do not close the value"},
  };
  sql_connection sql;
  for (const refusal& r : cases) {
    rows result = sql.rows("CREATE VIRTUAL TABLE temp.t USING " + r.create);
    ASSERT_EQ(result.size(), 1u) << r.create;
    EXPECT_NE(result[0].find(r.reason), std::string::npos) << result[0];
  }
  // Protected data fails closed: an upasswd that cannot be read refuses the
  // table, since what it protects is not known; all=1 shows every field.
  auto closed = [&](const std::string& table, const std::string& more) {
    return "CREATE VIRTUAL TABLE temp." + table + " USING kesta(file=" + literal(dir / "closed" / "file.db") +
           ", type=T" + more + ")";
  };
  rows refused = sql.rows(closed("c", ""));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("cannot read " + (dir / "closed" / "upasswd").string()), std::string::npos) << refused[0];
  sql.run(closed("a", ", all=1"));
  EXPECT_EQ(sql.rows("SELECT name FROM pragma_table_info('a')"), (rows{"'record_number'", "'F'"}));
  EXPECT_EQ(sql.rows("SELECT kesta_tables(" + literal(dir / "foreign.db") + ")")[0].find("error: "), 0u);
}

// The shared lock while a statement reads; a writer that holds the file is
// an error for the statement, not for the table.
TEST(sql_module, a_statement_reads_under_the_shared_lock_and_a_writer_keeps_it_out) {
  linked_file f;
  std::string path = (f.dir / "file.db").string();
  kesta::host_path_lock writer = kesta::host_lock_path(path.c_str(), kesta::host_lock_kind::exclusive);
  ASSERT_EQ(writer.result, kesta::host_lock_result::taken);
  rows refused = f.sql.rows("SELECT * FROM CUST");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], "error: cannot read " + path + ": another program is using it");
  kesta::host_close(writer.handle);
  EXPECT_EQ(f.sql.rows("SELECT count(*) FROM CUST"), rows{"4"});

  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(f.sql.get(), "SELECT * FROM CUST", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  kesta::host_path_lock during = kesta::host_lock_path(path.c_str(), kesta::host_lock_kind::exclusive);
  EXPECT_EQ(during.result, kesta::host_lock_result::held_elsewhere);
  sqlite3_finalize(st);
  kesta::host_path_lock after = kesta::host_lock_path(path.c_str(), kesta::host_lock_kind::exclusive);
  EXPECT_EQ(after.result, kesta::host_lock_result::taken);
  kesta::host_close(after.handle);
}

// A file replaced or changed between statements is read again; one whose
// record type now has other columns is refused until the table is made again.
TEST(sql_module, a_file_changed_between_statements_is_read_afresh) {
  temp_dir dir;
  const std::string one = R"({"record_types": [{"name": "T", "key_field": "K", "records": [{"fields": {"K": 1}}]}],
    "fields": [{"name": "K", "record_type": 1, "type": 1}]})";
  build_db(dir / "file.db", one);
  sql_connection sql;
  sql.run("CREATE VIRTUAL TABLE temp.t USING kesta(file=" + literal(dir / "file.db") + ", type=T)");
  EXPECT_EQ(sql.rows("SELECT * FROM t"), rows{"1|1"});
  build_db(dir / "file.db", R"({"record_types": [{"name": "T", "key_field": "K", "records":
    [{"fields": {"K": 5}}, {"fields": {"K": 6}}]}], "fields": [{"name": "K", "record_type": 1, "type": 1}]})");
  EXPECT_EQ(sql.rows("SELECT * FROM t"), (rows{"1|5", "2|6"}));
  EXPECT_EQ(sql.rows("SELECT * FROM t WHERE K = 6"), rows{"2|6"});
  build_db(dir / "file.db", R"({"record_types": [{"name": "T"}],
    "fields": [{"name": "K", "record_type": 1, "type": 5, "length": 2}]})");
  rows changed = sql.rows("SELECT * FROM t");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_NE(changed[0].find("changed since the table was made"), std::string::npos) << changed[0];
  fs::remove(dir / "file.db");
  EXPECT_NE(sql.rows("SELECT * FROM t")[0].find("No such file or directory"), std::string::npos);
}

}  // namespace
