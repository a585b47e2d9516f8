// A database written over an old one with its companions, while any one host
// call fails or the writer is killed just before it: once the next run has
// been (it mends what a kill left), the database, upasswd and field.idx are
// the old set or the new one, never a mix, and no hidden file stays.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fault_walk.h"

namespace {

using namespace kesta_test;

// The three files of a set as they stand; a missing one is absent.
using file_set = std::map<std::string, std::string>;

file_set set_in(const temp_dir& dir, const std::string& database) {
  file_set files;
  for (const std::string& name : {database, std::string("upasswd"), std::string("field.idx")})
    if (fs::exists(dir / name)) files[name] = read_text(dir / name);
  return files;
}

// A JSON source with passwords and a field index, from the example.
std::string source_with_companions(const std::string& password, int indexed_field) {
  nlohmann::json source = nlohmann::json::parse(read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  source["upasswd"] = {{{"field", indexed_field}, {"password", password}}};
  source["field_idx"] = {{"descriptors", {0, indexed_field}}, {"btmapp", {0}}};
  return source.dump();
}

// Judges one run: the set right after it, and after the next run.
struct set_judge {
  const temp_dir& dir;
  std::string database;
  std::vector<std::string> others;   // what else the folder holds
  file_set old_set, new_set;
  std::string next_run;              // the command that mends, run clean

  void operator()(const walk_fault& f, const child_result& result, bool killed) const {
    std::string why = describe(f, result);
    file_set now = set_in(dir, database);
    EXPECT_TRUE(now[database] == old_set.at(database) || now[database] == new_set.at(database))
        << why << ": a part of a database";
    if (!killed) {
      // A run that ended by itself left the set whole already.
      EXPECT_TRUE(now == old_set || now == new_set) << why << ": a mixed set";
      if (result.status == 0) {
        EXPECT_TRUE(now == new_set) << why;
      }
    }
    child_result next = run_child("cd " + shell_quoted(dir.path().string()) + " && " + next_run, dir.path());
    now = set_in(dir, database);
    EXPECT_TRUE(now == old_set || now == new_set) << why << ": a mixed set after the next run\n" << next.err;
    std::vector<std::string> expected = others;
    for (const auto& [name, bytes] : now) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_beside(dir.path()), expected) << why << ": something left beside the set";
  }
};

struct dbtool_scenario {
  temp_dir dir{"kesta_sets"};
  std::string command = std::string(DBTOOL_FAULTS) + " create --replace source.json out.db";
  set_judge judge{dir, "out.db", {"source.json"}, {}, {}, std::string(DBTOOL) + " check out.db >/dev/null"};

  dbtool_scenario() {
    write_text(dir / "source.json", source_with_companions("other", 1));
    build_db(dir / "out.db", read_text(dir / "source.json"));
    judge.old_set = set_in(dir, "out.db");
    write_text(dir / "source.json", source_with_companions("secret", 5));
    build_db(dir / "out.db", read_text(dir / "source.json"));
    judge.new_set = set_in(dir, "out.db");
  }
  void reset() const {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().filename().string()[0] == '.') fs::remove(entry.path());
    for (const auto& [name, bytes] : judge.old_set) write_text(dir / name, bytes);
  }
};

TEST(set_walk, dbtool_create_over_an_old_set_while_a_call_fails) {
  dbtool_scenario s;
  ASSERT_NE(s.judge.old_set, s.judge.new_set);
  std::vector<std::string> calls_walked = walk_faults(s.command, s.dir, [&] { s.reset(); }, [&](const walk_fault& f, const child_result& result) {
    s.judge(f, result, false);
    if (result.status != 0) {
      EXPECT_EQ(result.status, 1) << describe(f, result);
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << describe(f, result);
    }
  });
  EXPECT_GT(calls_walked.size(), 20u);
}

TEST(set_walk, dbtool_create_over_an_old_set_killed_before_any_call) {
  dbtool_scenario s;
  std::vector<std::string> calls_walked = walk_kills(s.command, s.dir, [&] { s.reset(); },
                       [&](const walk_fault& f, const child_result& result) { s.judge(f, result, true); });
  EXPECT_GT(calls_walked.size(), 20u);
}

struct zetc_scenario {
  temp_dir dir{"kesta_sets"};
  std::string command = "env -u DBNAME " + std::string(ZETC_FAULTS) + " fields.zet zet.err";
  set_judge judge{dir, "file.db", {"fields.zet", "zet.err"}, {}, {}, std::string(DBTOOL) + " check file.db >/dev/null"};
  std::string new_source = "record CUST \"Customers\"\n  key CUSTNO\n  field CUSTNO text 4 \"Number\"\n"
                           "  field BALANCE money \"Balance\"\n  password BALANCE \"ledger\"\nend\n";

  zetc_scenario() {
    compile("record OLD \"Old\"\n  field A integer \"A\"\n  field B integer \"B\"\n  password B \"old\"\nend\n");
    judge.old_set = set_in(dir, "file.db");
    compile(new_source);
    judge.new_set = set_in(dir, "file.db");
  }
  void compile(const std::string& source) {
    write_text(dir / "fields.zet", source);
    fs::remove(dir / "file.db");
    child_result r = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
    EXPECT_EQ(r.status, 0) << r.err << read_text(dir / "zet.err");
  }
  void reset() const {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().filename().string()[0] == '.') fs::remove(entry.path());
    for (const char* name : {"file.db", "upasswd", "field.idx"}) fs::remove(dir / name);
    for (const auto& [name, bytes] : judge.old_set) write_text(dir / name, bytes);
    write_text(dir / "zet.err", "");
  }
};

TEST(set_walk, zetc_over_an_old_set_killed_before_any_call) {
  zetc_scenario s;
  ASSERT_TRUE(s.judge.old_set.count("upasswd") && s.judge.new_set.count("upasswd"));
  ASSERT_NE(s.judge.old_set.at("upasswd"), s.judge.new_set.at("upasswd"));
  std::vector<std::string> calls_walked = walk_kills(s.command, s.dir, [&] { s.reset(); },
                       [&](const walk_fault& f, const child_result& result) { s.judge(f, result, true); });
  EXPECT_GT(calls_walked.size(), 10u);
}

TEST(set_walk, zetc_over_an_old_set_while_a_call_fails) {
  zetc_scenario s;
  walk_faults(s.command, s.dir, [&] { s.reset(); },
       [&](const walk_fault& f, const child_result& result) { s.judge(f, result, false); });
}

}  // namespace
