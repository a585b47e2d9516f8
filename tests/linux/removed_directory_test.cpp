// Every program started in a folder that was removed under it: a relative
// name is the kernel's to resolve (so it fails, or reaches what ".." leads
// to), and nothing is ever made at "/" in its place.
#include <gtest/gtest.h>

#include <string>

#include "linux_fixture.h"

namespace kesta_test {
namespace {

// Runs from a folder of the scratch folder removed just before.
const std::string FROM_REMOVED = "mkdir gone && cd gone && rmdir ../gone && ";

TEST_F(linux_use, nothing_is_written_at_the_root_from_a_removed_directory) {
  const std::string name = unique_name("kesta_removed");
  const fs::path at_root = fs::path("/") / name;
  const bool dictionary_at_root = fs::exists("/kesta.db");
  struct row {
    const char* why;
    std::string command;
    std::string dbpath;        // "" leaves DBPATH unset
    fs::path never;            // must not appear at the root
  } rows[] = {
      {"ATLOOK's answer file by a bare name", ATLOOK + " ../requests " + name, "..", at_root},
      {"zetc's error file by a bare name", ZETC + " ../fields.zet " + name, ".", at_root},
      {"dbtool create to a bare name", DBTOOL + " create ../source.json " + name, ".", at_root},
      {"byteflip on a bare name", "echo y | " + BYTEFLIP + " " + name, "..", at_root.string() + ".before-byteflip"},
      {"zet's dictionary copy without DBPATH", ZET + " ATLOOK", "", dictionary_at_root ? fs::path() : fs::path("/kesta.db")},
  };
  for (const row& r : rows) {
    child_result result = run(FROM_REMOVED + r.command, r.dbpath);
    EXPECT_NE(result.status, 0) << r.why << ": there was nowhere to write\n" << result.err;
    EXPECT_FALSE(result.status > 128) << r.why << ": killed";
    for (const fs::path& made : {at_root, r.never}) {
      if (made.empty()) continue;
      EXPECT_FALSE(fs::exists(made)) << r.why << ": " << made << " was made";
      std::error_code ignored;
      fs::remove(made, ignored);
    }
  }
}

// What ".." leads to is still there: the programs reach it.
TEST_F(linux_use, names_through_the_parent_of_a_removed_directory_reach_it) {
  child_result atlook = run(FROM_REMOVED + ATLOOK + " ../requests ../answers", "..");
  EXPECT_EQ(atlook.status, 0) << atlook.err;
  EXPECT_EQ(read_text(dir / "answers"), example_answers());

  fs::remove(dir / "file.db");
  child_result zetc = run(FROM_REMOVED + ZETC + " ../fields.zet ../zet.err");
  EXPECT_EQ(zetc.status, 0) << zetc.err << read_text(dir / "zet.err");
  EXPECT_TRUE(fs::exists(dir / "file.db"));

  child_result dbtool = run(FROM_REMOVED + DBTOOL + " create ../source.json ../made.db");
  EXPECT_EQ(dbtool.status, 0) << dbtool.err;
  EXPECT_TRUE(fs::exists(dir / "made.db"));
}

}  // namespace
}  // namespace kesta_test
