// zet copying the installation's kesta.db into a database directory without
// one (its header mode), while any one host call fails or zet is killed
// just before it: afterwards there is no kesta.db there, or a whole one,
// never a part of one that every later start would use; and a copy that
// failed is reported with the file and the system's reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_walk.h"

namespace {

using namespace kesta_test;

struct copy_scenario {
  temp_dir dir{"kesta_zetcopy"};
  fs::path installation = fs::path(KESTA_BINARY_DIR) / "data";
  std::string command = "env -u DBNAME -u TERM -u TERMCAP KESTA=" + shell_quoted(installation.string()) + " DBPATH=db " +
                        std::string(ZET_FAULTS) + " zetc </dev/null";
  std::vector<std::uint8_t> dictionary = read_bytes(installation / "kesta.db");

  void reset() const {
    fs::remove_all(dir / "db");
    fs::create_directory(dir / "db");
    write_text(dir / "db" / "errlog", "");
  }
  // What the database directory holds: nothing but the log and a whole copy.
  void judge(const walk_fault& f, const child_result& result) const {
    std::string why = describe(f, result);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "db")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    if (fs::exists(dir / "db" / "kesta.db")) {
      EXPECT_TRUE(read_bytes(dir / "db" / "kesta.db") == dictionary) << why << ": a part of the dictionary";
      EXPECT_EQ(names, (std::vector<std::string>{"errlog", "kesta.db"})) << why;
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"errlog"}) << why;
    }
    EXPECT_TRUE(std::regex_match(read_text(dir / "db" / "errlog"), whole_log_entries())) << why;
  }
};

TEST(zet_copy_walk, the_dictionary_copy_while_a_call_fails) {
  copy_scenario s;
  std::vector<std::string> calls_walked = walk_faults(s.command, s.dir, [&] { s.reset(); }, [&](const walk_fault& f, const child_result& result) {
    s.judge(f, result);
    if (result.status == 0 || fs::exists(s.dir / "db" / "kesta.db")) return;
    // The copy failed: the log says which file and why, not that a
    // dictionary that was never there could not be opened.
    std::string log = read_text(s.dir / "db" / "errlog");
    if (log.find("cannot be copied there: ") != std::string::npos) {
      EXPECT_EQ(log.find("Unable to open data base file"), std::string::npos) << describe(f, result) << log;
    }
  });
  EXPECT_GT(calls_walked.size(), 10u);
}

TEST(zet_copy_walk, the_dictionary_copy_killed_before_any_call) {
  copy_scenario s;
  std::vector<std::string> calls_walked = walk_kills(s.command, s.dir, [&] { s.reset(); },
                       [&](const walk_fault& f, const child_result& result) { s.judge(f, result); });
  EXPECT_GT(calls_walked.size(), 10u);
}

TEST(zet_copy_walk, a_full_disk_during_the_copy_is_logged_with_the_file_and_the_reason) {
  copy_scenario s;
  s.reset();
  std::vector<std::string> calls = walk_calls_of(s.command, s.dir);
  auto copy_call = std::find_if(calls.begin(), calls.end(),
                                [](const std::string& c) { return c == "copy_range" || c == "write"; });
  ASSERT_NE(copy_call, calls.end());
  s.reset();
  std::string spec = std::to_string(copy_call - calls.begin() + 1) + ":28";   // ENOSPC
  child_result result = run_with_fault(s.command, s.dir, spec);
  EXPECT_EQ(result.status, 99);
  std::string log = read_text(s.dir / "db" / "errlog");
  EXPECT_NE(log.find("Notes: no kesta.db in db, and " + (s.installation / "kesta.db").string() +
                     " cannot be copied there: No space left on device"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Errno: 28"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(s.dir / "db" / "kesta.db"));
}

// Two zet started together without a kesta.db: one is stopped just before
// its copy takes the name, the other copies meanwhile; the first then finds
// the name taken and uses the copy that is there.
TEST(zet_copy_walk, a_copy_made_meanwhile_by_another_zet_is_used) {
  copy_scenario s;
  s.reset();
  std::vector<std::string> calls = walk_calls_of(s.command, s.dir);
  auto naming = std::find(calls.begin(), calls.end(), "fchmod");   // the copy's last steps
  ASSERT_NE(naming, calls.end());
  s.reset();
  std::string spec = std::to_string(naming - calls.begin() + 1) + ":stop";
  child_result r = run_child("cd " + shell_quoted(s.dir.path().string()) + " && (KESTA_HOST_FAULT=" + spec + " " +
                                 s.command + " >first.out 2>first.err & pid=$!; "
                                 "until ps -o stat= -p $pid | grep -q T; do sleep 0.05; done; " +
                                 s.command + " || exit 10; kill -CONT $pid; wait $pid)",
                             s.dir.path());
  EXPECT_EQ(r.status, 0) << read_text(s.dir / "first.err") << read_text(s.dir / "db" / "errlog");
  EXPECT_EQ(read_bytes(s.dir / "db" / "kesta.db"), s.dictionary);
}

}  // namespace
