// zetc, the compiler of fields.zet: the database it writes, what it refuses
// to replace, and how it runs as a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/db_fixture.h"
#include "format/layout.h"
#include "zetc/zetc_compile.h"

namespace {

using namespace kesta_test;
using kesta::descriptor_position;
namespace fs = std::filesystem;

const std::string zetc = ZETC;

const char* const shop_zet = R"(# a small order book
hash 31
record CUST "Customers"
  key CUSTNO
  per extent 8
  field CUSTNO  text 4   "Customer number"
  field CITY    text 20  "City"
  field BALANCE money    "Balance"
end
record ORDER "Orders"
  key ORDERNO
  per extent 8
  field ORDERNO text 2   "Order number"
  field QTY     integer  "Quantity"
end
link CUST ORDER
)";

const char* const shop_json = R"({
  "header": {"hash_slots": 31},
  "record_types": [
    {"name": "CUST", "text": "Customers", "key_field": "CUSTNO", "per_extent": 8},
    {"name": "ORDER", "text": "Orders", "key_field": "ORDERNO", "per_extent": 8}
  ],
  "fields": [
    {"name": "CUSTNO", "string": "Customer number", "record_type": "CUST", "type": 5, "length": 4},
    {"name": "CITY", "string": "City", "record_type": "CUST", "type": 5, "length": 20},
    {"name": "BALANCE", "string": "Balance", "record_type": "CUST", "type": 4},
    {"name": "ORDERNO", "string": "Order number", "record_type": "ORDER", "type": 5, "length": 2},
    {"name": "QTY", "string": "Quantity", "record_type": "ORDER", "type": 1}
  ],
  "links": [{"type_a": "CUST", "type_b": "ORDER"}]
})";

// The same schema with two customers in it.
std::string shop_json_with_records() {
  std::string json = shop_json;
  std::string at = R"("per_extent": 8})";
  json.replace(json.find(at), at.size(),
               R"("per_extent": 8, "records": [{"fields": {"CUSTNO": "C1"}}, {"fields": {"CUSTNO": "C2"}}]})");
  return json;
}

child_result run_zetc(const temp_dir& dir, const std::string& args, const std::string& env = "") {
  return run_child(env + " " + zetc + " " + args, dir.path());
}

std::string compile_args(const temp_dir& dir) {
  return shell_quoted((dir / "fields.zet").string()) + " " + shell_quoted((dir / "zet.err").string());
}

// ATLOOK's answers (type code, length) for record-type and field names.
std::string atlook_answers(const temp_dir& dir, const std::vector<std::pair<std::string, std::string>>& asks) {
  std::string requests;
  for (const auto& [type, field] : asks) {
    std::string request(54, '\0');
    std::memcpy(request.data(), type.data(), type.size());
    std::memcpy(request.data() + 9, field.data(), field.size());
    requests += request;
  }
  write_text(dir / "requests", requests);
  child_result r = run_child("DBPATH=" + shell_quoted(dir.path().string()) + " " + ATLOOK_PROGRAM +
                                 " " +
                                 shell_quoted((dir / "requests").string()) + " " +
                                 shell_quoted((dir / "answers").string()),
                             dir.path());
  if (r.status != 0) return "ATLOOK status " + std::to_string(r.status);
  std::string answers = read_text(dir / "answers"), shown;
  for (std::size_t i = 0; i + 4 <= answers.size(); i += 4) {
    std::int16_t code, length;
    std::memcpy(&code, answers.data() + i, 2);
    std::memcpy(&length, answers.data() + i + 2, 2);
    shown += std::to_string(code) + " " + std::to_string(length) + ";";
  }
  return shown;
}

TEST(zetc, a_clean_compile_writes_what_dbtool_writes_empties_the_error_file_and_atlook_answers) {
  temp_dir dir;
  write_text(dir / "fields.zet", shop_zet);
  write_text(dir / "zet.err", "fields.zet:1:1: error: stale\n");
  child_result r = run_zetc(dir, compile_args(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "zet.err"));
  EXPECT_EQ(read_text(dir / "zet.err"), "");
  write_text(dir / "shop.json", shop_json);
  ASSERT_EQ(run_child(std::string(DBTOOL) + " create " + shell_quoted((dir / "shop.json").string()) + " " +
                          shell_quoted((dir / "json.db").string()),
                      dir.path())
                .status,
            0);
  EXPECT_EQ(read_bytes(dir / "file.db"), read_bytes(dir / "json.db"));
  EXPECT_EQ(atlook_answers(dir, {{"CUST", "CITY"}, {"ORDER", "QTY"}, {"CUST", "QTY"}, {"CUST", "BALANCE"}}),
            "5 20;1 2;-1 2;4 4;");

  // A missing error file is created, empty.
  fs::remove(dir / "zet.err");
  EXPECT_EQ(run_zetc(dir, compile_args(dir)).status, 0);
  EXPECT_TRUE(fs::exists(dir / "zet.err"));
  EXPECT_EQ(read_text(dir / "zet.err"), "");
}

TEST(zetc, the_demo_source_compiles_and_its_deliberate_mistake_is_reported_when_uncommented) {
  temp_dir dir;
  std::string demo = read_text(fs::path(KESTA_SOURCE_DIR) / "examples/demo/fields.zet");
  ASSERT_FALSE(demo.empty());
  write_text(dir / "fields.zet", demo);
  EXPECT_EQ(run_zetc(dir, compile_args(dir)).status, 0) << read_text(dir / "zet.err");
  EXPECT_EQ(atlook_answers(dir, {{"CUST", "CITY"}, {"ORDER", "ORDERNO"}, {"ITEM", "WEIGHT"}}),
            "5 20;2 4;8 8;");

  std::string mistake = "  # field STOCK";
  std::size_t at = demo.find(mistake);
  ASSERT_NE(at, std::string::npos);
  demo.replace(at, mistake.size(), "  field STOCK");
  write_text(dir / "fields.zet", demo);
  auto before = read_bytes(dir / "file.db");
  EXPECT_EQ(run_zetc(dir, compile_args(dir)).status, 1);
  // Two errors, each with its line and caret, the first with a note.
  auto lines = read_lines(dir / "zet.err");
  ASSERT_EQ(lines.size(), 9u) << read_text(dir / "zet.err");
  EXPECT_NE(lines[0].find(":40:9: error: field \"STOCK\" is already in record \"ITEM\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[3].find(":36:9: note: first defined here"), std::string::npos) << lines[3];
  EXPECT_NE(lines[6].find(":40:18: error: unknown type \"number\""), std::string::npos) << lines[6];
  EXPECT_EQ(read_bytes(dir / "file.db"), before);
}

TEST(zetc, dbname_names_the_database_when_it_is_a_valid_plain_name) {
  static const std::string huge_name(64 * 1024, 'n');
  struct row {
    const char* dbname;
    const char* written;   // nullptr: refused with one line, nothing written
  } rows[] = {
      {"shop.db", "shop.db"},
      {"", "file.db"},
      {"fourteen_chars", nullptr},   // longer than 13
      {"a\\b.db", nullptr},
      {"sub/x.db", nullptr},         // never out of the source's directory
      {"..", nullptr},
      {huge_name.c_str(), nullptr},  // 64 KiB
  };
  for (const auto& row : rows) {
    temp_dir dir;
    fs::create_directory(dir / "sub");
    write_text(dir / "fields.zet", shop_zet);
    auto result = run_zetc(dir, compile_args(dir), "DBNAME=" + shell_quoted(row.dbname));
    EXPECT_FALSE(fs::exists(dir / "sub/x.db")) << row.dbname;
    if (row.written != nullptr) {
      EXPECT_EQ(result.status, 0) << row.dbname;
      EXPECT_TRUE(fs::is_regular_file(dir / row.written)) << row.dbname;
      continue;
    }
    EXPECT_EQ(result.status, 1) << row.dbname;
    EXPECT_EQ(result.err, "zetc: DBNAME is not a database name (at most 13 characters, without / or \\); "
                          "nothing done\n");
    EXPECT_FALSE(fs::exists(dir / "file.db")) << row.dbname << ": silently written under another name";
  }
}

// The files the system keeps beside a database are never written over by
// it, whatever their case: the password records, the index list and the
// log would be lost. The error file goes elsewhere here, so that the
// source's and error file's own checks do not speak first.
TEST(zetc, dbname_is_never_a_file_the_system_keeps_beside_the_database) {
  for (const char* name : {"upasswd", "field.idx", "kesta.db", "errlog", "zet.err", "fields.zet", "UPASSWD"}) {
    temp_dir dir;
    fs::create_directory(dir / "src");
    write_text(dir / "src/my.zet", shop_zet);
    write_text(dir / "src" / name, "kept");
    auto result = run_zetc(dir, (dir / "src/my.zet").string() + " " + (dir / "errors").string(),
                           std::string("DBNAME=") + name);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_NE(result.err.find(std::string("zetc: DBNAME=") + name + " names the system's own file"),
              std::string::npos) << result.err;
    EXPECT_EQ(read_text(dir / "src" / name), "kept") << name << " was written over";
  }
}

// A compile without passwords or indexes keeps the old upasswd and
// field.idx, and says in the error file and on standard error what they now
// protect and index.
TEST(zetc, companions_kept_over_a_new_schema_are_warned_of) {
  temp_dir dir;
  write_text(dir / "fields.zet", "record STAFF\n  field NAME text 8\n  field SALARY long\n  password SALARY \"pay\"\n"
                                 "  index NAME\nend\n");
  ASSERT_EQ(run_zetc(dir, compile_args(dir)).status, 0) << read_text(dir / "zet.err");
  EXPECT_EQ(read_text(dir / "zet.err"), "");
  const auto upasswd = read_bytes(dir / "upasswd"), field_idx = read_bytes(dir / "field.idx");
  write_text(dir / "fields.zet", "record STAFF\n  field SALARY long\n  field NAME text 8\nend\n");
  child_result r = run_zetc(dir, compile_args(dir));
  EXPECT_EQ(r.status, 0);
  const std::string warnings =
      "zetc: warning: " + (dir / "upasswd").string() + " is kept from before and now protects field 2 (NAME) of "
      "the new database; if that is not meant, remove it (rm " + (dir / "upasswd").string() + ")\n"
      "zetc: warning: " + (dir / "field.idx").string() + " is kept from before and now indexes field 1 (SALARY) "
      "of the new database; if that is not meant, remove it (rm " + (dir / "field.idx").string() + ")\n";
  EXPECT_EQ(read_text(dir / "zet.err"), warnings);
  EXPECT_EQ(r.err, warnings);
  EXPECT_EQ(read_bytes(dir / "upasswd"), upasswd);
  EXPECT_EQ(read_bytes(dir / "field.idx"), field_idx);
}

TEST(zetc, a_database_holding_records_is_never_replaced) {
  temp_dir dir;
  write_text(dir / "fields.zet", shop_zet);
  build_db(dir / "file.db", shop_json_with_records());
  auto before = read_bytes(dir / "file.db");
  child_result r = run_zetc(dir, compile_args(dir));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_text(dir / "zet.err"), "zetc: error: file.db holds 2 records; zetc replaces only a database without records\n");
  EXPECT_EQ(read_bytes(dir / "file.db"), before);
}

// Past 16 MiB the old file is walked a piece at a time, not read whole: its
// records are counted all the same, the free ones left out.
TEST(zetc, a_large_database_holding_records_is_never_replaced) {
  temp_dir dir;
  write_text(dir / "fields.zet", shop_zet);
  build_db(dir / "file.db", R"({"record_types": [{"name": "BIG", "per_extent": 100000, "extents": 2, "records": [
      {"fields": {"F": "a"}}, {"free": true}, {"number": 150000, "fields": {"F": "b"}}]}],
    "fields": [{"name": "F", "record_type": "BIG", "type": 5, "length": 100}]})");
  ASSERT_GT(fs::file_size(dir / "file.db"), 16u << 20);
  auto before = read_bytes(dir / "file.db");
  EXPECT_EQ(run_zetc(dir, compile_args(dir)).status, 1);
  EXPECT_EQ(read_text(dir / "zet.err"), "zetc: error: file.db holds 2 records; zetc replaces only a database without records\n");
  EXPECT_EQ(read_bytes(dir / "file.db"), before);
}

TEST(zetc, what_may_stand_in_the_way_of_the_database) {
  struct row {
    const char* why;
    std::function<void(const fs::path&)> make;   // the file.db there before
    const char* error;                           // empty: replaced
  } rows[] = {
      {"a database without records", [](const fs::path& db) { build_db(db, R"({"record_types": [{"name": "OLD"}]})"); }, ""},
      {"an empty file", [](const fs::path& db) { write_text(db, ""); }, ""},
      {"a file that is no database", [](const fs::path& db) { write_text(db, "not a database"); },
       "file.db is not a database zetc can read (damaged file: the header ends at byte 376, past the "
       "file's 14 bytes); move it away to compile"},
      {"a database whose extents lie past its end, as when written with another word order",
       [](const fs::path& db) {
         build_db(db, R"({"record_types": [{"name": "OLD"}]})");
         patch_int16(db, descriptor_position(1) + 16, 0);   // start block of extent 0, halves exchanged
         patch_int16(db, descriptor_position(1) + 18, 5);
       },
       "file.db is not a database zetc can read (damaged file: extent 0 of record type 1 lies outside "
       "the file); move it away to compile"},
      {"a read-only database", [](const fs::path& db) {
         build_db(db, R"({"record_types": [{"name": "OLD"}]})");
         fs::permissions(db, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       }, "file.db is read-only; zetc leaves it as it is"},
      {"a directory", [](const fs::path& db) { fs::create_directory(db); },
       "file.db is not a plain file; zetc replaces only a database file"},
  };
  for (const auto& row : rows) {
    temp_dir dir;
    write_text(dir / "fields.zet", shop_zet);
    row.make(dir / "file.db");
    bool directory = fs::is_directory(dir / "file.db");
    auto before = directory ? std::vector<std::uint8_t>() : read_bytes(dir / "file.db");
    child_result r = run_zetc(dir, compile_args(dir));
    if (std::string(row.error).empty()) {
      EXPECT_EQ(r.status, 0) << row.why << ": " << read_text(dir / "zet.err");
      build_db(dir / "json.db", shop_json);
      EXPECT_EQ(read_bytes(dir / "file.db"), read_bytes(dir / "json.db")) << row.why;
      continue;
    }
    EXPECT_EQ(r.status, 1) << row.why;
    EXPECT_EQ(read_text(dir / "zet.err"), std::string("zetc: error: ") + row.error + "\n")
        << row.why;
    if (!directory) {
      EXPECT_EQ(read_bytes(dir / "file.db"), before) << row.why;
    }
  }
}

// A file past what the writer holds is blamed on the record type that
// takes the most room, and nothing is written.
TEST(zetc, a_database_too_large_to_write_is_reported_at_its_largest_record_type) {
  temp_dir dir;
  write_text(dir / "fields.zet", "record SMALL\nend\n\nrecord HUGE\n  per extent 1000000\n  extents 10\n"
                                 "  field F text 200\nend\n");
  EXPECT_EQ(run_zetc(dir, compile_args(dir)).status, 1);
  std::string err = read_text(dir / "zet.err");
  EXPECT_NE(err.find((dir / "fields.zet").string() + ":4:1: error: the file would take 2040004352 bytes; the "
                     "builder stops at 1 GiB\nrecord HUGE\n^\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(dir / "file.db"));
}

// The writer stopped after the new file is on the disk and before the
// rename: the old database is still the one in place.
TEST(zetc_death, a_compile_killed_before_the_rename_leaves_the_old_database) {
  temp_dir dir;
  write_text(dir / "fields.zet", shop_zet);
  build_db(dir / "file.db", R"({"record_types": [{"name": "OLD"}]})");
  auto before = read_bytes(dir / "file.db");
  kesta::zetc::compile_request request{(dir / "fields.zet").string(), (dir / "zet.err").string(),
                                       "file.db", [] { std::raise(SIGKILL); }};
  EXPECT_EXIT(kesta::zetc::compile(request), testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(read_bytes(dir / "file.db"), before);
  // The new database was whole on the disk, in a hidden temporary file that
  // is all the kill leaves behind.
  build_db(dir / "json.db", shop_json);
  int temporaries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name == "fields.zet" || name == "file.db" || name == "zet.err" || name == "json.db") continue;
    EXPECT_EQ(name.rfind(".file.db.new-", 0), 0u) << name;
    EXPECT_EQ(read_bytes(entry.path()), read_bytes(dir / "json.db")) << name;
    ++temporaries;
  }
  EXPECT_EQ(temporaries, 1);
}

// A signal held while the files are written: before the rename it stops the
// compile (old files kept, temporaries removed, 128 + signal); after it the
// compile finishes with 0.
TEST(zetc_death, a_signal_before_the_rename_stops_the_compile_and_one_after_it_does_not) {
  for (bool after : {false, true}) {
    temp_dir dir;
    write_text(dir / "fields.zet", std::string(shop_zet) + "record P\n  field PW text 4\n  password PW \"new\"\nend\n");
    build_db(dir / "file.db", R"({"record_types": [{"name": "OLD"}]})");
    write_text(dir / "upasswd", "old");
    auto before = read_bytes(dir / "file.db");
    kesta::zetc::compile_request request{(dir / "fields.zet").string(), (dir / "zet.err").string(), "file.db", {}};
    auto term = [] { std::raise(SIGTERM); };
    (after ? request.after_rename : request.before_rename) = term;
    EXPECT_EXIT(std::exit(kesta::zetc::compile(request)), testing::ExitedWithCode(after ? 0 : 128 + SIGTERM), "")
        << (after ? "after" : "before");
    if (after) {
      EXPECT_NE(read_bytes(dir / "file.db"), before);
      EXPECT_NE(read_text(dir / "upasswd"), "old");
      EXPECT_EQ(read_text(dir / "zet.err"), "");
    } else {
      EXPECT_EQ(read_bytes(dir / "file.db"), before);
      EXPECT_EQ(read_text(dir / "upasswd"), "old");
      EXPECT_EQ(read_text(dir / "zet.err"), "zetc: error: stopped by signal 15 before the database was replaced; "
                                            "the old files are as they were\n");
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fields.zet", "file.db", "upasswd", "zet.err"}));
  }
}

// A large database is written a piece at a time, and a signal stops it
// between two pieces: no temporary file is left, the old one stays.
TEST(zetc_death, a_signal_while_a_large_database_is_written_stops_it_there) {
  temp_dir dir;
  write_text(dir / "fields.zet", "record BIG\n  per extent 100000\n  extents 2\n  field F text 200\nend\n");
  build_db(dir / "file.db", R"({"record_types": [{"name": "OLD"}]})");
  auto before = read_bytes(dir / "file.db");
  kesta::zetc::compile_request request{(dir / "fields.zet").string(), (dir / "zet.err").string(), "file.db", {}};
  request.while_writing = [] { std::raise(SIGINT); };
  request.before_rename = [] { std::abort(); };   // never reached
  EXPECT_EXIT(std::exit(kesta::zetc::compile(request)), testing::ExitedWithCode(128 + SIGINT), "");
  EXPECT_EQ(read_bytes(dir / "file.db"), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fields.zet", "file.db", "zet.err"}));
}

// Passwords the open would read as another field's, or as none, are
// refused: nothing but the error file is written.
TEST(zetc, passwords_the_open_would_misread_are_refused) {
  for (const char* password : {"\"2secret\"", "\"\""}) {
    temp_dir dir;
    write_text(dir / "fields.zet", std::string("record A\n  field F integer\n  field G integer\n  password F ") +
                                       password + "\nend\n");
    EXPECT_EQ(run_zetc(dir, compile_args(dir)).status, 1) << password;
    EXPECT_FALSE(fs::exists(dir / "upasswd")) << password;
    EXPECT_FALSE(fs::exists(dir / "file.db")) << password;
    EXPECT_EQ(read_text(dir / "zet.err").find("secret"), std::string::npos);
  }
}

// The error file tells of the source: it is created no more readable than
// the source, and one there before is narrowed to it.
TEST(zetc, the_error_file_is_no_more_readable_than_the_source) {
  temp_dir dir;
  write_text(dir / "fields.zet", "record A\n  fild\nend\n");
  fs::permissions(dir / "fields.zet", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  child_result r = run_child("umask 022 && " + zetc + " " + compile_args(dir), dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fs::status(dir / "zet.err").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir / "zet.err", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read,
                  fs::perm_options::replace);
  run_child("umask 022 && " + zetc + " " + compile_args(dir), dir.path());
  EXPECT_EQ(fs::status(dir / "zet.err").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A source readable by everyone: a new error file as the umask makes it.
  fs::remove(dir / "zet.err");
  fs::permissions(dir / "fields.zet", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read,
                  fs::perm_options::replace);
  run_child("umask 027 && " + zetc + " " + compile_args(dir), dir.path());
  EXPECT_EQ(fs::status(dir / "zet.err").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(zetc, program_arguments_version_and_files_it_cannot_use) {
  temp_dir dir;
  write_text(dir / "fields.zet", shop_zet);
  for (const char* args : {"", "one", "one two three", "-version a b", "-error-limit", "-error-limit x a b",
                           "-error-limit 5 a"}) {
    child_result r = run_zetc(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err, "usage: zetc [-error-limit N] SOURCE ERRORS\n") << args;
  }
  child_result version = run_zetc(dir, "-version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "3.2-860623 KARNLCK   MULTI-USR 01\n");

  // A source that cannot be read is an error in the error file.
  std::string missing = (dir / "missing.zet").string();
  EXPECT_EQ(run_zetc(dir, missing + " " + (dir / "zet.err").string()).status, 1);
  EXPECT_EQ(read_text(dir / "zet.err"),
            "zetc: error: cannot read the source " + missing + ": No such file or directory\n");
  fs::create_directory(dir / "folder.zet");
  std::string folder = (dir / "folder.zet").string();
  EXPECT_EQ(run_zetc(dir, folder + " " + (dir / "zet.err").string()).status, 1);
  EXPECT_EQ(read_text(dir / "zet.err"), "zetc: error: cannot read the source " + folder + ": it is a folder\n");

  // A source far larger than any schema is not read into memory.
  std::string huge = (dir / "huge.zet").string();
  write_text(huge, std::string((4u << 20) + 1, '#'));
  EXPECT_EQ(run_zetc(dir, huge + " " + (dir / "zet.err").string()).status, 1);
  EXPECT_EQ(read_text(dir / "zet.err"), "zetc: error: cannot read the source " + huge + ": it is larger than 4 MiB\n");

  // An error file that cannot be written: standard error, and nothing built.
  std::string unwritable = (dir / "no/such/dir/zet.err").string();
  child_result r = run_zetc(dir, (dir / "fields.zet").string() + " " + unwritable);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zetc: cannot write the error file " + unwritable + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "file.db"));

  // A read-only error file is left as it is, even by root.
  write_text(dir / "old.err", "kept\n");
  fs::permissions(dir / "old.err", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  r = run_zetc(dir, (dir / "fields.zet").string() + " " + (dir / "old.err").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zetc: cannot write the error file " + (dir / "old.err").string() + ": it is read-only\n");
  EXPECT_EQ(read_text(dir / "old.err"), "kept\n");
  EXPECT_FALSE(fs::exists(dir / "file.db"));

  // The error file may not be the source itself.
  std::string source = (dir / "fields.zet").string();
  r = run_zetc(dir, source + " " + source);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zetc: the error file " + source + " is the source; nothing done\n");
  EXPECT_EQ(read_text(dir / "fields.zet"), shop_zet);
  EXPECT_FALSE(fs::exists(dir / "file.db"));

  // A device may be both: /dev/null is an empty source, and takes the errors.
  fs::create_directory(dir / "run");
  r = run_child("cd " + shell_quoted((dir / "run").string()) + " && " + zetc + " /dev/null /dev/null", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "run/file.db"));

  // Nor may DBNAME make the database the source or the error file, even
  // one not there yet.
  std::string errors = (dir / "zet.err").string();
  fs::remove(errors);
  r = run_zetc(dir, source + " " + errors, "DBNAME=zet.err");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zetc: the error file " + errors + " is the database; nothing done\n");
  EXPECT_FALSE(fs::exists(errors));
  write_text(dir / "fields.zet", "");
  r = run_zetc(dir, source + " " + errors, "DBNAME=fields.zet");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zetc: the database " + source + " is the source; nothing done\n");
  EXPECT_EQ(read_text(dir / "fields.zet"), "");
}

}  // namespace

namespace {

#define DEEP_PART "a_folder_name_of_fifty_characters_to_make_it_deep_"
#define DEEP DEEP_PART "/" DEEP_PART "/" DEEP_PART "/" DEEP_PART "/" DEEP_PART

// zetc run the ways a Linux shell runs it. Each command runs in a fresh
// folder holding fields.zet (the clean shop source, or `source`), with Z the
// compiler; the database must come out as dbtool writes it, where `db` says.
TEST(zetc, runs_from_pipes_streams_and_closed_handles) {
  struct row {
    const char* how;
    const char* command;
    const char* db;          // where the database is written, from the folder
    int status;
    const char* out;         // standard output, when it matters
    const char* err = "";    // what standard error holds
  } rows[] = {
      // A source from a stream has no folder of its own: the database goes
      // to the current one, never into /dev.
      {"source from a pipe", "mkdir run && cd run && cat ../fields.zet | $Z /dev/stdin zet.err", "run/file.db", 0, ""},
      {"source from a redirection", "mkdir run && cd run && $Z /dev/stdin zet.err < ../fields.zet", "run/file.db", 0, ""},
      {"source from a process", "mkdir run && cd run && $Z /dev/fd/3 zet.err 3< ../fields.zet", "run/file.db", 0, ""},
      {"an endless source from a pipe is cut off, not read into memory",
       "yes | $Z /dev/stdin zet.err; s=$?; cat zet.err; exit $s", "", 1,
       "zetc: error: cannot read the source /dev/stdin: it is larger than 4 MiB\n"},
      {"a folder deeper than 200 characters, named whole",
       "d=$(pwd)/" DEEP " && mkdir -p $d && cp fields.zet $d && $Z $d/fields.zet $d/zet.err", DEEP "/file.db", 0, ""},
      {"a folder below /dev is a folder like any other",
       "d=$(mktemp -d /dev/shm/zetc.XXXXXX) && cp fields.zet $d && (cd / && $Z $d/fields.zet $d/zet.err) && "
       "mv $d/file.db . && rm -r $d", "file.db", 0, ""},
      {"stopped by SIGTERM while it waits for its source (signals wait only once it is read)",
       "mkfifo in; $Z in zet.err & z=$!; exec 3>in; kill -TERM $z; exec 3>&-; wait $z 2>/dev/null", "", 143, ""},
      {"every standard handle closed", "$Z fields.zet zet.err <&- >&- 2>&-", "file.db", 0, ""},
      {"CR LF line ends", "sed 's/$/\\r/' fields.zet > crlf && mv crlf fields.zet && $Z fields.zet zet.err", "file.db", 0, ""},
      {"errors appended to a log on standard output, kept as it was",
       "echo earlier; printf 'fild\\n' > bad.zet; $Z bad.zet /dev/stdout", "", 1,
       "earlier\nbad.zet:1:1: error: unknown word \"fild\"; did you mean \"field\"?\nfild\n^~~~\n"},
      {"errors into a pipe that nobody reads (any more): a failed write, not a signal",
       "printf 'fild\\n' > bad.zet; perl -e 'pipe(R, W) or die; close R; open(STDOUT, \">&\", W) or die; exec @ARGV' $Z bad.zet /dev/stdout", "", 1, "",
       "zetc: cannot write the error file /dev/stdout: Broken pipe\n"},
      {"a clean compile with the error file on standard output writes nothing there",
       "$Z fields.zet /dev/stdout", "file.db", 0, ""},
  };
  for (const auto& row : rows) {
    temp_dir dir;
    write_text(dir / "fields.zet", shop_zet);
    child_result r = run_child("cd " + shell_quoted(dir.path().string()) + " && Z=" + shell_quoted(zetc) + " && (" +
                                   row.command + ")",
                               dir.path());
    EXPECT_EQ(r.status, row.status) << row.how << ": " << r.err;
    EXPECT_EQ(r.out, row.out) << row.how;
    EXPECT_EQ(r.err, row.err) << row.how;
    if (std::string(row.db).empty()) continue;
    build_db(dir / "json.db", shop_json);
    EXPECT_TRUE(fs::exists(dir / row.db)) << row.how;
    if (fs::exists(dir / row.db)) {
      EXPECT_EQ(read_bytes(dir / row.db), read_bytes(dir / "json.db")) << row.how;
    }
  }
}

}  // namespace

namespace {

// As a user without root's rights: a folder the user may not write keeps
// its old database, and the user's own folder gets the new one.
TEST(zetc, as_a_normal_user) {
  temp_dir dir;
  if (run_child("[ \"$(id -u)\" = 0 ] && command -v setpriv", dir.path()).status != 0)
    GTEST_SKIP() << "needs root to become another user";
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace);
  fs::create_directory(dir / "shut");
  write_text(dir / "shut/fields.zet", shop_zet);
  build_db(dir / "shut/file.db", R"({"record_types": [{"name": "OLD"}]})");
  auto before = read_bytes(dir / "shut/file.db");
  fs::permissions(dir / "shut", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  fs::create_directory(dir / "errors");
  fs::permissions(dir / "errors", fs::perms::all, fs::perm_options::replace);
  std::string source = (dir / "shut/fields.zet").string(), errors = (dir / "errors/zet.err").string();
  child_result r = run_child(as_nobody + shell_quoted(zetc) + " " + shell_quoted(source) + " " + shell_quoted(errors),
                             dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_text(errors),
            "zetc: error: cannot write " + (dir / "shut/file.db").string() + ": Permission denied\n");
  EXPECT_EQ(read_bytes(dir / "shut/file.db"), before);
  int leftovers = 0;
  for (const auto& entry : fs::directory_iterator(dir / "shut")) leftovers += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(leftovers, 0);

  fs::create_directory(dir / "own");
  write_text(dir / "own/fields.zet", shop_zet);
  ASSERT_EQ(run_child("chown -R 65534:65534 " + shell_quoted((dir / "own").string()), dir.path()).status, 0);
  r = run_child("cd " + shell_quoted((dir / "own").string()) + " && " + as_nobody + shell_quoted(zetc) +
                    " fields.zet zet.err",
                dir.path());
  EXPECT_EQ(r.status, 0) << r.err << read_text(dir / "own/zet.err");
  build_db(dir / "json.db", shop_json);
  EXPECT_EQ(read_bytes(dir / "own/file.db"), read_bytes(dir / "json.db"));
}

}  // namespace

namespace {

// The database is written a piece at a time, never held: one larger than
// the memory zetc may take compiles all the same.
TEST(zetc, a_database_larger_than_its_memory_is_written_in_pieces) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  temp_dir dir;
  write_text(dir / "big.zet", "record BIG\n  per extent 100000\n  extents 2\n  field F text 990\nend\n");
  child_result r = run_child("cd " + shell_quoted(dir.path().string()) + " && ulimit -v 150000 && " +
                                 shell_quoted(zetc) + " big.zet zet.err",
                             dir.path());
  EXPECT_EQ(r.status, 0) << r.err << read_text(dir / "zet.err");
  EXPECT_EQ(read_text(dir / "zet.err"),
            "big.zet:1:1: warning: record \"BIG\" preallocates 189 MiB (2 x 100000 records of 497 words); the file "
            "takes all of it at once\nrecord BIG\n^~~~~~\n");
  ASSERT_TRUE(fs::exists(dir / "file.db"));
  // The extents are whole: the file ends with the last record.
  EXPECT_GT(fs::file_size(dir / "file.db"), 2u * 100000 * 497 * 2);
  child_result check = run_child(std::string(DBTOOL) + " check " + shell_quoted((dir / "file.db").string()), dir.path());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
