// The readers walked: dbtool check, export and dump, and zetc reading an old
// database, with each of their host calls failing in turn. Whatever fails,
// the output is the one of a run without faults, or the run ends non-zero
// with one line that names the file; the files read never change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fault_walk.h"

namespace {

using namespace kesta_test;

// The example database with a password on BALANCE, so that export and
// check read upasswd too.
std::string protected_source() {
  std::string source = read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json");
  std::size_t end = source.rfind('}');
  return source.substr(0, end) + ",\n  \"upasswd\": [{\"field\": 3, \"password\": \"secret\"}]\n}\n";
}

bool has_call(const std::vector<std::string>& calls, const char* kind) {
  return std::find(calls.begin(), calls.end(), kind) != calls.end();
}

// One line of dbtool's, after the warnings a clean run gives too.
bool one_line_from_dbtool(std::string err) {
  while (err.rfind("dbtool: warning: ", 0) == 0 && err.find('\n') != std::string::npos)
    err.erase(0, err.find('\n') + 1);
  return err.rfind("dbtool: ", 0) == 0 && std::count(err.begin(), err.end(), '\n') == 1 &&
         err.back() == '\n';
}

struct reader_case {
  const char* name;
  const char* arguments;
  int failure_status;        // the status of a run whose reads failed
  const char* failure_text;  // what its line says (an unreadable upasswd is named itself)
};

class reader_walk : public ::testing::TestWithParam<reader_case> {};

TEST_P(reader_walk, ends_with_the_clean_output_or_one_line) {
  const reader_case& c = GetParam();
  temp_dir dir{"kesta_faults"};
  build_db(dir / "file.db", protected_source());
  const auto database = read_bytes(dir / "file.db");
  const auto passwords = read_bytes(dir / "upasswd");
  const std::string command = std::string(DBTOOL_FAULTS) + " " + c.arguments;
  child_result clean = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_FALSE(clean.out.empty());
  std::vector<std::string> calls = walk_faults(command, dir, [] {}, [&](const walk_fault& f, const child_result& result) {
    std::string why = describe(f, result);
    EXPECT_TRUE(read_bytes(dir / "file.db") == database) << why << ": the database changed";
    EXPECT_TRUE(read_bytes(dir / "upasswd") == passwords) << why << ": upasswd changed";
    if (result.status == 0) {
      EXPECT_EQ(result.out, clean.out) << why;
      return;
    }
    if (c.failure_status == 2 && result.status == 1) {
      // check: an upasswd that could not be read is a problem of its own,
      // as what it protects is not known.
      EXPECT_NE(result.out.find("upasswd"), std::string::npos) << why;
      EXPECT_NE(result.out.find("cannot be read ("), std::string::npos) << why;
      return;
    }
    EXPECT_EQ(result.status, c.failure_status) << why;
    EXPECT_TRUE(one_line_from_dbtool(result.err)) << why;
    EXPECT_NE(result.err.find(c.failure_text), std::string::npos) << why;
  });
  // The reads of the file go through the table, where the walk fails them.
  EXPECT_TRUE(has_call(calls, "open")) << c.name;
  EXPECT_TRUE(has_call(calls, "read") || has_call(calls, "read_at")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    dbtool, reader_walk,
    ::testing::Values(reader_case{"check", "check file.db", 2, "cannot read file.db: "},
                      reader_case{"check_json", "check --json file.db", 2, "cannot read file.db: "},
                      reader_case{"export", "export --format json file.db --all", 1, "file.db"},
                      reader_case{"export_protected", "export --format json file.db", 1, "cannot read "},
                      reader_case{"dump", "dump --all file.db", 1, "cannot read file.db: "},
                      reader_case{"dump_protected", "dump file.db", 1, "cannot read "}),
    [](const ::testing::TestParamInfo<reader_case>& info) { return std::string(info.param.name); });

// Exports written to files (a SQLite database, one CSV a type): whatever
// fails, the files are those of a run without faults, or the old ones stand
// and no temporary file is left.
TEST(read_fault_walk, exports_written_to_files) {
  struct written {
    const char* arguments;
    std::vector<const char*> outputs;   // in the scenario's folder
  };
  for (const written& w : {written{"export --format sqlite file.db out.sqlite", {"out.sqlite"}},
                           written{"export --output-dir . file.db", {"CUST.csv", "ORDER.csv"}}}) {
    temp_dir dir{"kesta_faults"};
    build_db(dir / "file.db", protected_source());
    const std::string command = std::string(DBTOOL_FAULTS) + " " + w.arguments;
    child_result clean = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
    ASSERT_EQ(clean.status, 0) << clean.err;
    std::vector<std::vector<std::uint8_t>> whole;
    for (const char* out : w.outputs) whole.push_back(read_bytes(dir / out));
    auto reset = [&] {
      for (const char* out : w.outputs) write_text(dir / out, "old");
    };
    walk_faults(command, dir, reset, [&](const walk_fault& f, const child_result& result) {
      std::string why = describe(f, result);
      // A rename that fails leaves the tables renamed before it: each file
      // is whole, old or new.
      bool mixed = result.status != 0 && f.kind == "rename";
      for (std::size_t i = 0; i < w.outputs.size(); ++i) {
        auto now = read_bytes(dir / w.outputs[i]);
        bool old = std::string(now.begin(), now.end()) == "old";
        if (result.status == 0 || (mixed && !old)) EXPECT_TRUE(now == whole[i]) << why << ": " << w.outputs[i];
        else EXPECT_TRUE(old) << why << ": " << w.outputs[i];
      }
      if (result.status != 0) {
        EXPECT_EQ(result.status, 1) << why;
        EXPECT_TRUE(one_line_from_dbtool(result.err)) << why;
      }
      for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().find(".new-"), 1u) << why << ": " << e.path().filename();
    });
  }
}

// zetc over a database that holds records: it reads the old file to decide,
// and refuses to replace it, or says what it could not read; the database
// stays as it was whatever fails.
TEST(read_fault_walk, zetc_reading_the_old_database) {
  temp_dir dir{"kesta_faults"};
  build_db(dir / "file.db", protected_source());
  const auto database = read_bytes(dir / "file.db");
  write_text(dir / "fields.zet", "record A \"A\"\n  field X integer \"X\"\nend\n");
  const std::string command = "env -u DBNAME " + std::string(ZETC_FAULTS) + " fields.zet zet.err";
  child_result clean = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
  ASSERT_EQ(clean.status, 1);
  const std::string refused = read_text(dir / "zet.err");
  ASSERT_NE(refused.find("holds 3 records"), std::string::npos) << refused;
  auto reset = [&] { write_text(dir / "zet.err", ""); };
  std::vector<std::string> calls = walk_faults(command, dir, reset, [&](const walk_fault& f, const child_result& result) {
    std::string why = describe(f, result);
    EXPECT_EQ(result.status, 1) << why;
    EXPECT_TRUE(read_bytes(dir / "file.db") == database) << why << ": the database changed";
    std::string errors = read_text(dir / "zet.err");
    EXPECT_TRUE(errors == refused || errors.find("cannot be read") != std::string::npos ||
                errors.find("cannot be locked") != std::string::npos ||
                errors.rfind("zetc: error: cannot read the source fields.zet: ", 0) == 0 ||
                result.err.rfind("zetc: cannot write the error file zet.err: ", 0) == 0)
        << why << "\nzet.err: " << errors;
  });
  EXPECT_GT(std::count(calls.begin(), calls.end(), "read"), 1) << "the source and the old database";
}

}  // namespace
