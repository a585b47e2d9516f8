// Export to SQLite, code pages, one CSV table a stream or a file, and what
// the export leaves out on purpose.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "build/db_source.h"
#include "support/db_fixture.h"
#include "export_output.h"
#include "export_sources.h"
#include "export/db_export.h"

namespace {

using namespace kesta_test;
using kesta::dbtool::export_database;
using kesta::dbtool::export_format;
using kesta::dbtool::export_options;
using kesta::dbtool::source_error;

// Rows of a query as text, one line a row, "|" between columns, NULL as "NULL".
struct database {
  sqlite3* db = nullptr;
  explicit database(const fs::path& file) {
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << file;
  }
  ~database() { sqlite3_close(db); }
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) line += "|";
        const unsigned char* text = sqlite3_column_text(st, i);
        line += sqlite3_column_type(st, i) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(text);
      }
      out.push_back(line);
    }
    sqlite3_finalize(st);
    return out;
  }
};

void export_to(const fs::path& file, export_options options) {
  std::FILE* out = std::tmpfile();
  export_database(file.string(), options, out);
  std::fclose(out);
}

export_options to_sqlite(const fs::path& out) {
  export_options o;
  o.format = export_format::sqlite;
  o.output = out.string();
  return o;
}

std::string refusal(const fs::path& file, const export_options& options) {
  try {
    export_to(file, options);
  } catch (const source_error& e) {
    return e.what();
  }
  return "accepted";
}

TEST(dbtool_export_sqlite, every_type_code_as_its_column_type_with_null_for_empty) {
  temp_dir dir;
  build_db(dir / "file.db", all_types_source);
  export_to(dir / "file.db", to_sqlite(dir / "out.sqlite"));
  database db(dir / "out.sqlite");
  EXPECT_EQ(db.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  // Declared types from the schema; the record number is the primary key;
  // the protected field is left out; the link values name records in use of
  // the other type, or are NULL (0 names none; -1 names no record).
  EXPECT_EQ(db.rows("SELECT name, type, pk FROM pragma_table_info('ALL')"),
            (std::vector<std::string>{"record_number|INTEGER|1", "N1|INTEGER|0", "N2|INTEGER|0", "D3|INTEGER|0",
                                      "M4|INTEGER|0", "T|TEXT|0", "B6|BLOB|0", "N7|INTEGER|0", "B8|BLOB|0",
                                      "H|BLOB|0", "link1_a1|INTEGER|0", "link1_a2|INTEGER|0",
                                      "link1_a3|INTEGER|0"}));
  EXPECT_EQ(db.rows("SELECT record_number, N1, N2, D3, M4, T, hex(B6), N7, hex(B8), hex(H), link1_a1, link1_a2,"
                    " link1_a3 FROM \"ALL\""),
            (std::vector<std::string>{"1|-7|-70000|5|2147483647|caf\u00e9|0102000000000000|-1|FF00000000000000|"
                                      "ABCDEF|2|NULL|NULL",
                                      "3|0|0|NULL|0||0000000000000000|0|0000000000000000|000000|NULL|NULL|NULL"}));
  EXPECT_EQ(db.rows("SELECT typeof(T), typeof(B6), typeof(D3) FROM \"ALL\" WHERE record_number = 3"),
            std::vector<std::string>{"text|blob|null"});   // an empty text is '', not NULL
  EXPECT_EQ(db.rows("SELECT * FROM \"ORDER\""), (std::vector<std::string>{"1|1|NULL|NULL|NULL", "2|2|NULL|NULL|NULL"}));
  EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('ORDER')").back(), "link1_b3");
  // Each link value a foreign key to the other type's record number, and every one holds.
  EXPECT_EQ(db.rows("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('ALL') ORDER BY \"from\""),
            (std::vector<std::string>{"ORDER|link1_a1|record_number", "ORDER|link1_a2|record_number",
                                      "ORDER|link1_a3|record_number"}));
  EXPECT_EQ(db.rows("SELECT \"table\" FROM pragma_foreign_key_list('ORDER')"),
            (std::vector<std::string>{"ALL", "ALL", "ALL"}));
  EXPECT_EQ(db.rows("PRAGMA foreign_key_check"), std::vector<std::string>{});

  export_options all = to_sqlite(dir / "all.sqlite");
  all.all = true;
  export_to(dir / "file.db", all);
  database with_pay(dir / "all.sqlite");
  EXPECT_EQ(with_pay.rows("SELECT PAY FROM \"ALL\""), (std::vector<std::string>{"9", "0"}));
}

// Names as the schema gives them, made into names SQLite takes: quoted,
// those taken before in SQLite's way (any ASCII case) numbered.
TEST(dbtool_export_sqlite, names_that_clash_or_need_quotes_are_kept_apart) {
  temp_dir dir;
  build_db(dir / "file.db", R"({
    "record_types": [{"name": "A \"B\"", "records": [{"fields": {"x": 1, "X": 2, "record_number": 3, "a\"b": 4}}]},
                     {"name": "a \"b\"", "records": [{}]}, {"name": "sqlite_master", "records": [{}]}, {"name": ""}],
    "fields": [{"name": "x", "record_type": 1, "type": 1}, {"name": "X", "record_type": 1, "type": 1},
               {"name": "record_number", "record_type": 1, "type": 1}, {"name": "a\"b", "record_type": 1, "type": 1}]
  })");
  export_to(dir / "file.db", to_sqlite(dir / "out.sqlite"));
  database db(dir / "out.sqlite");
  EXPECT_EQ(db.rows("SELECT name FROM sqlite_schema ORDER BY rowid"),
            (std::vector<std::string>{"A \"B\"", "a \"b\"_2", "t_sqlite_master", "record type 4"}));
  EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('A \"B\"')"),
            (std::vector<std::string>{"record_number", "x", "X_2", "record_number_2", "a\"b"}));
  EXPECT_EQ(db.rows("SELECT * FROM \"A \"\"B\"\"\""), std::vector<std::string>{"1|1|2|3|4"});

  // Names are cut to the 63 bytes PostgreSQL keeps, on a character's edge
  // (44 bytes of cp437 are 88 of UTF-8), and numbered within them.
  std::string escaped;
  for (int i = 0; i < 44; ++i) escaped += "\\u0082";
  build_db(dir / "long.db", R"({"record_types": [{"name": "L", "records": [{}]}], "fields": [
    {"name": ")" + escaped + R"(", "record_type": 1, "type": 1},
    {"name": ")" + escaped + R"(", "record_type": 1, "type": 1}]})");
  export_to(dir / "long.db", to_sqlite(dir / "long.sqlite"));
  database cut(dir / "long.sqlite");
  std::string e_acute = "\u00e9";
  std::string kept;
  for (int i = 0; i < 31; ++i) kept += e_acute;
  std::string numbered;
  for (int i = 0; i < 30; ++i) numbered += e_acute;
  EXPECT_EQ(cut.rows("SELECT name FROM pragma_table_info('L')"),
            (std::vector<std::string>{"record_number", kept, numbered + "_2"}));
}

TEST(dbtool_export_sqlite, a_failed_export_leaves_the_old_database_and_no_temporary_file) {
  temp_dir dir;
  build_db(dir / "file.db", all_types_source);
  write_text(dir / "out.sqlite", "old");
  fs::permissions(dir / "out.sqlite", fs::perms::owner_read);
  export_options replacing = to_sqlite(dir / "out.sqlite");
  replacing.replace = true;
  EXPECT_NE(refusal(dir / "file.db", replacing).find("read-only"), std::string::npos);
  fs::permissions(dir / "out.sqlite", fs::perms::owner_read | fs::perms::owner_write);
  export_options unknown = to_sqlite(dir / "out.sqlite");
  unknown.type = "NOPE";
  EXPECT_NE(refusal(dir / "file.db", unknown).find("no record type"), std::string::npos);
  fs::create_directory(dir / "folder.sqlite");
  export_options over_a_folder = to_sqlite(dir / "folder.sqlite");
  over_a_folder.replace = true;
  EXPECT_NE(refusal(dir / "file.db", over_a_folder).find("not a plain file"), std::string::npos);
  EXPECT_EQ(read_text(dir / "out.sqlite"), "old");
  // A slip that names the database as the output.
  const auto exported_bytes = read_bytes(dir / "file.db");
  EXPECT_NE(refusal(dir / "file.db", to_sqlite(dir / "file.db")).find("the file exported"), std::string::npos);
  build_db(dir / "T.csv", R"({"record_types": [{"name": "T"}]})");
  const auto named_as_its_table = read_bytes(dir / "T.csv");
  export_options over_itself;
  over_itself.output_dir = dir.path().string();
  EXPECT_NE(refusal(dir / "T.csv", over_itself).find("the file exported"), std::string::npos);
  EXPECT_EQ(read_bytes(dir / "file.db"), exported_bytes);
  EXPECT_EQ(read_bytes(dir / "T.csv"), named_as_its_table);
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(entries, 0) << "a temporary file was left";

  // A whole export replaces it, with its mode; what a killed run left is cleared.
  fs::permissions(dir / "out.sqlite", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  write_text(dir / ".out.sqlite.new-123", "left by a killed run");
  export_to(dir / "file.db", replacing);
  database db(dir / "out.sqlite");
  EXPECT_EQ(db.rows("SELECT count(*) FROM \"ALL\""), std::vector<std::string>{"2"});
  EXPECT_EQ(fs::status(dir / "out.sqlite").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(dir / ".out.sqlite.new-123"));
}

// Texts through the code page the file was written in: iconv's tables, each
// row a byte whose meaning differs between them.
TEST(dbtool_export, texts_are_read_through_the_code_page) {
  temp_dir dir;
  build_db(dir / "file.db", R"({"record_types": [{"name": "T\u0082", "records": [
      {"fields": {"C\u0082": "\u0082\u00e1\u00e9\u0080\u00d5"}}]}],
      "fields": [{"name": "C\u0082", "record_type": 1, "type": 5, "length": 5}]})");
  struct row {
    const char* encoding;
    const char* name;   // the field name, byte 0x82 at its end
    const char* text;   // bytes 82 e1 e9 80 d5
  };
  const row rows[] = {
      {"cp437", "C\u00e9", "\u00e9\u00df\u0398\u00c7\u2552"},    // the DOS default: é ß Θ Ç ╒
      {"CP850", "C\u00e9", "\u00e9\u00df\u00da\u00c7\u0131"},    // western European DOS
      {"latin1", "C\u0082", "\u0082\u00e1\u00e9\u0080\u00d5"},   // byte b is U+00bb, as before
      {"cp866", "C\u0412", "\u0412\u0441\u0449\u0410\u2552"},    // Cyrillic DOS
  };
  for (const row& r : rows) {
    export_options o;
    o.encoding = r.encoding;
    EXPECT_EQ(exported(dir / "file.db", o), "record_number," + std::string(r.name) + "\r\n1," + r.text + "\r\n")
        << r.encoding;
    export_options sqlite = to_sqlite(dir / (std::string(r.encoding) + ".sqlite"));
    sqlite.encoding = r.encoding;
    export_to(dir / "file.db", sqlite);
    database db(dir / (std::string(r.encoding) + ".sqlite"));
    EXPECT_EQ(db.rows("SELECT * FROM sqlite_schema").size(), 1u) << r.encoding;
    EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info((SELECT name FROM sqlite_schema))").back(), r.name)
        << r.encoding;
  }
  export_options bad;
  bad.encoding = "UTF-8";
  EXPECT_NE(refusal(dir / "file.db", bad).find("not a single-byte code page"), std::string::npos);
  bad.encoding = "no-such-page";
  EXPECT_NE(refusal(dir / "file.db", bad).find("--encoding no-such-page"), std::string::npos);
}

// One CSV stream holds one table: without --type a file of several types is
// refused with their names, or written one file each into a folder.
TEST(dbtool_export, csv_holds_one_record_type_a_stream_or_a_file) {
  temp_dir dir;
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  EXPECT_EQ(refusal(dir / "file.db", {}),
            (dir / "file.db").string() + " holds 2 record types (CUST, ORDER); CSV holds one: name it with "
                                         "--type, or write one file each with --output-dir");
  export_options folder;
  folder.output_dir = (dir / "tables").string();
  export_to(dir / "file.db", folder);
  EXPECT_EQ(read_text(dir / "tables" / "CUST.csv"),
            "record_number,CUSTNO,CITY,BALANCE\r\n1,C001,Lisbon,1200\r\n2,C002,Oslo,-50\r\n");
  EXPECT_EQ(read_text(dir / "tables" / "ORDER.csv"), "record_number,ORDERNO,QTY\r\n1,O1,3\r\n");

  // Names that are no plain file name, or taken, get the type's number.
  build_db(dir / "odd.db", R"({"record_types": [{"name": "A/B"}, {"name": ""}, {"name": "C"}, {"name": "C"},
                                                {"name": ".."}, {"name": "type-2"}]})");
  folder.output_dir = (dir / "odd").string();
  export_to(dir / "odd.db", folder);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "odd")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"type-1.csv", "type-2.csv", "C.csv", "type-4.csv", "type-5.csv",
                                          "type-6.csv"}));
  EXPECT_EQ(read_text(dir / "odd" / "type-6.csv"), "record_number\r\n");

  build_db(dir / "one.db", R"({"record_types": [{"name": "ONLY", "records": [{"fields": {"N": 4}}]}],
                             "fields": [{"name": "N", "record_type": 1, "type": 1}]})");
  EXPECT_EQ(exported(dir / "one.db", {}), "record_number,N\r\n1,4\r\n");   // one type needs no --type
}

// Records the descriptor has lost are not exported, and the export says so.
TEST(dbtool_export, records_past_the_next_record_number_are_named_in_a_warning) {
  temp_dir dir;
  build_db(dir / "file.db", R"({"record_types": [{"name": "A", "per_extent": 2, "next_record": 3, "records": [
      {"fields": {"N": 1}}, {"fields": {"N": 2}}, {"fields": {"N": 3}}]}],
      "fields": [{"name": "N", "record_type": "A", "type": 1}]})");
  std::vector<std::string> warnings;
  export_options o;
  o.warn = [&](const std::string& w) { warnings.push_back(w); };
  EXPECT_EQ(exported(dir / "file.db", o), "record_number,N\r\n1,1\r\n2,2\r\n");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "record type 1 (A): 1 record(s) in use from record 3 on lie at or past the next record "
                         "number 3 and are not exported (dbtool check names them)");
}

// The program: the SQLite file that sqlite3 opens, the usage that does not fit.
TEST(dbtool_export, program_writes_a_database_and_refuses_what_does_not_fit) {
  temp_dir dir;
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  const std::string dbtool = std::string(DBTOOL) + " export ";
  const std::string file = (dir / "file.db").string(), out = (dir / "out.sqlite").string();
  child_result written = run_child(dbtool + "--format sqlite " + file + " " + out, dir.path());
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
    child_result schema = run_child("sqlite3 " + out + " .schema", dir.path());
    EXPECT_NE(schema.out.find("\"CUST\" (  -- record type 1: Customers\n  \"record_number\" INTEGER PRIMARY KEY,\n"
                              "  \"CUSTNO\" TEXT,\n  \"CITY\" TEXT,\n  \"BALANCE\" INTEGER\n)"),
              std::string::npos)
        << schema.out;
    child_result rows = run_child("sqlite3 " + out + " 'SELECT * FROM CUST; PRAGMA integrity_check'", dir.path());
    EXPECT_EQ(rows.out, "1|C001|Lisbon|1200\n2|C002|Oslo|-50\nok\n");
    // The key fields indexed, and the index used for a search by key.
    EXPECT_EQ(run_child("sqlite3 " + out + " \"SELECT name, tbl_name FROM sqlite_schema WHERE type = 'index'\"", dir.path()).out,
              "CUST_key|CUST\nORDER_key|ORDER\n");
    EXPECT_NE(run_child("sqlite3 " + out + " \"EXPLAIN QUERY PLAN SELECT * FROM CUST WHERE CUSTNO = 'C002'\"", dir.path())
                  .out.find("USING INDEX CUST_key"),
              std::string::npos);
  }
  struct usage {
    std::string options;
    const char* message;
  };
  for (const usage& u : {usage{"--format sqlite " + file, "--format sqlite needs OUT.sqlite"},
                         usage{file + " " + out, "OUT is for --format sqlite"},
                         usage{"--format json --output-dir " + (dir / "x").string() + " " + file, "--output-dir is for CSV"},
                         usage{"--type '' " + file, "needs a record-type name"},
                         usage{"--encoding klingon " + file, "klingon"},
                         // Into PostgreSQL: a server or a script, nothing else with it.
                         usage{"--to 'dbname=x' --format json " + file, "--to loads into PostgreSQL"},
                         usage{"--to 'dbname=x' " + file + " " + out, "OUT is for a psql script"},
                         usage{"--schema s " + file, "--schema is for PostgreSQL"},
                         usage{"--format postgres --output-dir " + (dir / "x").string() + " " + file,
                               "--output-dir is for CSV and JSON lines"},
                         usage{"--format postgres --bom " + file, "--bom is for CSV"}}) {
    child_result r = run_child(dbtool + u.options, dir.path());
    EXPECT_EQ(r.status, 2) << u.options;
    EXPECT_NE(r.err.find(u.message), std::string::npos) << u.options << ": " << r.err;
    EXPECT_EQ(r.out, "") << u.options;
  }
  // One file a type, each one table that sqlite3 .import takes as it stands.
  child_result tables = run_child(dbtool + "--output-dir " + (dir / "tables").string() + " " + file, dir.path());
  EXPECT_EQ(tables.status, 0) << tables.err;
  if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
    const std::string imported = (dir / "imported.sqlite").string();
    for (const char* type : {"CUST", "ORDER"})
      EXPECT_EQ(run_child("sqlite3 " + imported + " '.import --csv " + (dir / "tables").string() + "/" + type +
                              ".csv " + type + "'",
                          dir.path())
                    .status,
                0)
          << type;
    EXPECT_EQ(run_child("sqlite3 " + imported + " 'SELECT count(*) FROM CUST; SELECT QTY FROM \"ORDER\"'", dir.path()).out,
              "2\n3\n");
  }
  child_result mixed = run_child(dbtool + file, dir.path());
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.out, "");
  EXPECT_NE(mixed.err.find("holds 2 record types (CUST, ORDER)"), std::string::npos) << mixed.err;
}

// What stands at an output is the user's: a database of their own, a text,
// one table's CSV among others. Refused, unchanged and with no file beside
// it, unless --replace.
TEST(dbtool_export, an_output_there_already_is_replaced_only_when_asked) {
  temp_dir dir;
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  const std::string dbtool = std::string(DBTOOL) + " export ";
  const std::string file = (dir / "file.db").string();
  fs::create_directory(dir / "tables");
  const struct {
    const char* why;
    const char* made;        // the file there before, under dir
    std::string args;        // after "dbtool export"
    const char* refused;     // the output named in the refusal
  } rows[] = {
      {"a text over which SQLite would go", "notes.txt", "--format sqlite " + file + " " + (dir / "notes.txt").string(),
       "notes.txt"},
      {"a SQLite database of the user's", "own.sqlite", "--format sqlite " + file + " " + (dir / "own.sqlite").string(),
       "own.sqlite"},
      {"the second table's CSV: found before the first is written", "tables/ORDER.csv",
       "--output-dir " + (dir / "tables").string() + " " + file, "tables/ORDER.csv"},
  };
  for (const auto& r : rows) {
    write_text(dir / r.made, "the user's own\n");
    child_result refused = run_child(dbtool + r.args, dir.path());
    EXPECT_EQ(refused.status, 1) << r.why;
    EXPECT_EQ(refused.err, "dbtool: cannot write " + (dir / r.refused).string() + ": it exists (--replace replaces it)\n")
        << r.why;
    EXPECT_EQ(read_text(dir / r.made), "the user's own\n") << r.why;
    for (const fs::path& folder : {dir.path(), dir / "tables"})
      for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name[0] != '.' && name != "CUST.csv") << r.why << ": " << name << " was written";
      }
    child_result replaced = run_child(dbtool + "--replace " + r.args, dir.path());
    EXPECT_EQ(replaced.status, 0) << r.why << ": " << replaced.err;
    EXPECT_NE(read_text(dir / r.made), "the user's own\n") << r.why;
  }
}

// The exit status of `argv` stopped by `signal_number` once its first
// hidden file shows in `folder` (it is paused meanwhile, so that the
// signal comes in the middle of the rows however fast they go).
int status_when_signalled(const std::vector<std::string>& argv, const fs::path& folder, int signal_number) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  bool seen = false;
  for (int polls = 0; !seen && polls < 20000000; ++polls) {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string()[0] == '.') seen = true;
    int status = 0;
    if (!seen && waitpid(child, &status, WNOHANG) == child)   // ended before the signal
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  kill(child, SIGSTOP);
  kill(child, signal_number);
  kill(child, SIGCONT);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A stopped export ends itself: its hidden files go, what the user had
// stays, and the status says which signal.
TEST(dbtool_export, a_signal_stops_the_export_and_its_temporary_files_go) {
  temp_dir dir;
  std::string records;
  for (int n = 1; n <= 150000; ++n) records += std::string(n > 1 ? "," : "") + "{}";
  build_db(dir / "file.db", R"({"record_types": [{"name": "A", "per_extent": 150000, "records": [)" + records +
                                R"(]}, {"name": "B", "records": [{}]}],
      "fields": [{"name": "T", "record_type": 1, "type": 5, "length": 60}]})");
  fs::create_directory(dir / "out");
  write_text(dir / "out" / "own.sqlite", "the user's own");
  write_text(dir / "out" / "A.csv", "the user's own");
  const std::string dbtool = DBTOOL, file = (dir / "file.db").string();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (const auto& argv : {std::vector<std::string>{dbtool, "export", "--replace", "--format", "sqlite", file,
                                                      (dir / "out" / "own.sqlite").string()},
                             std::vector<std::string>{dbtool, "export", "--replace", "--output-dir",
                                                      (dir / "out").string(), file}}) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + ", " + argv[4]);
      // A loaded machine may let the export reach its last rows before the
      // pause; once it puts its files in place it finishes, and is tried again.
      int status = 0;
      for (int attempt = 0; attempt < 10 && status != 128 + signal_number; ++attempt) {
        write_text(dir / "out" / "own.sqlite", "the user's own");
        write_text(dir / "out" / "A.csv", "the user's own");
        fs::remove(dir / "out" / "B.csv");
        status = status_when_signalled(argv, dir / "out", signal_number);
        if (status != 128 + signal_number) {
          EXPECT_EQ(status, 0);
        }
      }
      EXPECT_EQ(status, 128 + signal_number);
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"A.csv", "own.sqlite"})) << "a hidden file stayed, or a table came";
      EXPECT_EQ(read_text(dir / "out" / "own.sqlite"), "the user's own");
      EXPECT_EQ(read_text(dir / "out" / "A.csv"), "the user's own");
    }
  }
}

// A code page the C library lists but whose converter cannot be loaded is
// told as such, not as a name it does not know.
TEST(dbtool_export, a_converter_that_cannot_be_loaded_is_not_an_unknown_name) {
  temp_dir dir;
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  fs::create_directory(dir / "gconv");
  write_text(dir / "gconv" / "gconv-modules", "module\tFROBPAGE//\tINTERNAL\tFROBPAGE\t1\n");
  const std::string export_with = "GCONV_PATH=" + shell_quoted((dir / "gconv").string()) + " " + DBTOOL +
                                  " export --type CUST " + shell_quoted((dir / "file.db").string()) + " --encoding ";
  child_result listed = run_child(export_with + "frobpage", dir.path());
  EXPECT_NE(listed.status, 0);
  EXPECT_NE(listed.err.find("frobpage: the C library lists this character set, but its converter cannot be loaded"),
            std::string::npos) << listed.err;
  child_result unknown = run_child(export_with + "klingon", dir.path());
  EXPECT_NE(unknown.err.find("klingon: the C library knows no character set of that name"), std::string::npos)
      << unknown.err;
}

// dbtool --help names every command.
TEST(dbtool_export, help_lists_every_command) {
  temp_dir dir;
  child_result help = run_child(std::string(DBTOOL) + " --help", dir.path());
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"create", "dump", "check", "export", "reindex", "schema", "types"})
    EXPECT_NE(help.out.find("\n  " + std::string(command) + " "), std::string::npos) << command << ": " << help.out;
}

}  // namespace

namespace {

// CSV, JSON and JSON lines carry the columns of the SQLite export, by the
// same names in the same order, and the same values.
TEST(dbtool_export, every_format_carries_the_columns_of_the_sqlite_export) {
  temp_dir dir;
  build_db(dir / "file.db", all_types_source);
  export_to(dir / "file.db", to_sqlite(dir / "out.sqlite"));
  database db(dir / "out.sqlite");
  std::string columns;
  for (const std::string& name : db.rows("SELECT name FROM pragma_table_info('ALL')"))
    columns += (columns.empty() ? "" : ",") + name;
  export_options csv;
  csv.type = "ALL";
  std::string text = exported(dir / "file.db", csv);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), columns);
  EXPECT_NE(text.find("\r\n1,-7,-70000,5,2147483647,caf\u00e9,0102000000000000,-1,ff00000000000000,abcdef,2,,\r\n"),
            std::string::npos)
      << text;

  export_options lines = csv;
  lines.format = export_format::jsonl;
  text = exported(dir / "file.db", lines);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "{\"record_number\": 1, \"N1\": -7, \"N2\": -70000, \"D3\": 5, \"M4\": 2147483647, \"T\": \"caf\u00e9\", "
            "\"B6\": \"0102000000000000\", \"N7\": -1, \"B8\": \"ff00000000000000\", \"H\": \"abcdef\", "
            "\"link1_a1\": 2, \"link1_a2\": null, \"link1_a3\": null}\n");
  auto second = nlohmann::json::parse(text.substr(text.find('\n') + 1));
  EXPECT_EQ(second["record_number"], 3);
  EXPECT_TRUE(second["D3"].is_null());

  export_options json;
  json.format = export_format::json;
  auto all = nlohmann::json::parse(exported(dir / "file.db", json));
  EXPECT_EQ(all["record_types"][1]["columns"],
            nlohmann::json::array({"record_number", "QTY", "link1_b1", "link1_b2", "link1_b3"}));
  EXPECT_EQ(all["record_types"][0]["rows"][0][10], 2);

  // JSON lines hold one table a stream too; a folder takes one file a type.
  lines.type = "";
  EXPECT_NE(refusal(dir / "file.db", lines).find("JSON lines holds one"), std::string::npos);
  lines.output_dir = (dir / "lines").string();
  export_to(dir / "file.db", lines);
  EXPECT_EQ(read_text(dir / "lines" / "ORDER.jsonl"),
            "{\"record_number\": 1, \"QTY\": 1, \"link1_b1\": null, \"link1_b2\": null, \"link1_b3\": null}\n"
            "{\"record_number\": 2, \"QTY\": 2, \"link1_b1\": null, \"link1_b2\": null, \"link1_b3\": null}\n");
}

// A byte order mark on request, before the header of each CSV file.
TEST(dbtool_export, csv_takes_a_byte_order_mark_for_spreadsheets) {
  temp_dir dir;
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  export_options o;
  o.type = "ORDER";
  o.bom = true;
  EXPECT_EQ(exported(dir / "file.db", o), "\xef\xbb\xbfrecord_number,ORDERNO,QTY\r\n1,O1,3\r\n");
  o.type = "";
  o.output_dir = (dir / "tables").string();
  export_to(dir / "file.db", o);
  EXPECT_EQ(read_text(dir / "tables" / "CUST.csv").substr(0, 17), "\xef\xbb\xbfrecord_number,");
  child_result json = run_child(std::string(DBTOOL) + " export --bom --format json " + (dir / "file.db").string(),
                                dir.path());
  EXPECT_EQ(json.status, 2);
  EXPECT_NE(json.err.find("--bom is for CSV"), std::string::npos) << json.err;
}

}  // namespace
