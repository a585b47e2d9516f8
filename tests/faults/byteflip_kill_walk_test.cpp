// byteflip converting a foreign file, killed (SIGKILL) just before each of
// its host calls in turn: whatever the kill left, the original bytes are
// there, in the file itself or in its safety copy, or the file is the whole
// conversion; the error log holds whole entries only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../byteflip/conversion_source.h"
#include "build/db_create.h"
#include "fault_walk.h"

namespace {

using namespace kesta_test;

TEST(byteflip_kill_walk, the_original_survives_a_kill_before_any_call) {
  temp_dir dir{"kesta_kills"};
  kesta::dbtool::create_database(conversion_source(), (dir / "foreign.db").string(),
                                 kesta::dbtool::byte_order::both, kesta::dbtool::byte_order::native);
  const auto original = read_bytes(dir / "foreign.db");
  fs::remove(dir / "foreign.db");
  write_text(dir / "answer", "y\n");
  const std::string copy = "file.db.before-byteflip";
  auto reset = [&] {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind(copy, 0) == 0) fs::remove(entry.path());
    }
    write_bytes(dir / "file.db", original);
    write_text(dir / "errlog", "");
  };
  const std::string command = "env -u DBPATH -u DBNAME KESTA=" + shell_quoted(KESTA_BINARY_DIR "/data") + " " +
                              std::string(BYTEFLIP_FAULTS) + " file.db <answer";
  reset();
  child_result clean = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
  ASSERT_EQ(clean.status, 0) << clean.err;
  const auto converted = read_bytes(dir / "file.db");
  ASSERT_NE(converted, original);
  std::vector<std::string> calls = walk_kills(command, dir, reset, [&](const walk_fault& f, const child_result& result) {
    std::string why = describe(f, result);
    EXPECT_TRUE(std::regex_match(read_text(dir / "errlog"), whole_log_entries())) << why;
    const auto now = read_bytes(dir / "file.db");
    if (now == original || now == converted) return;
    // Half converted: a safety copy beside it holds the original.
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind(copy, 0) == 0 && read_bytes(entry.path()) == original) kept = true;
    }
    EXPECT_TRUE(kept) << why << ": half converted, and the original is nowhere";
  });
  EXPECT_GT(calls.size(), 30u);
}

}  // namespace
