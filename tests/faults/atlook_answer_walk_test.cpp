// ATLOOK's answer file walked: every host call of a run failed in turn, and
// the run killed before each, with the answer file an old file of answers,
// a pipe and a device. A run that ends 0 has written every answer whole;
// any other end is one of ATLOOK's failures, and an answer file is never
// left holding the old answers mixed with new ones.
#include <gtest/gtest.h>

#include <string>

#include "fault_walk.h"
#include "support/atlook_records.h"

namespace kesta_test {
namespace {

std::string example_source() { return read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"); }

struct answer_case {
  const char* name;
  const char* answer_file;   // what ATLOOK is given
  const char* around;        // the shell around the run: %s is the run
};

const std::string ANSWERS = atlook_answer(5, 20) + atlook_answer(1, 2) + atlook_answer(-1, 2);
// Old answers of another run: longer than the new ones, so that a file not
// emptied first shows.
const std::string OLD = std::string(40, 'o');

class atlook_answer_walk : public ::testing::TestWithParam<answer_case> {};

std::string command_of(const answer_case& c) {
  std::string run = "env DBPATH=. " + std::string(ATLOOK_FAULTS) + " requests " + c.answer_file;
  std::string around = c.around;
  around.replace(around.find("%s"), 2, run);
  // One command, that the walk can put its settings in front of.
  return "sh -c " + shell_quoted(around);
}

TEST_P(atlook_answer_walk, whole_answers_or_a_failure) {
  const answer_case& c = GetParam();
  temp_dir dir{"kesta_faults"};
  build_db(dir / "file.db", example_source());
  write_text(dir / "requests", atlook_request("CUST", "CITY") + atlook_request("ORDER", "QTY") +
                                   atlook_request("CUST", "QTY"));
  auto reset = [&] {
    write_text(dir / "answers", OLD);
    std::error_code ignored;
    fs::remove(dir / "piped", ignored);
  };
  const std::string command = command_of(c);
  auto got = [&] { return read_text(dir / (std::string(c.answer_file) == "answers" ? "answers" : "piped")); };
  reset();
  child_result clean = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
  ASSERT_EQ(clean.status, 0) << clean.err;
  if (std::string(c.answer_file) != "/dev/null") {
    ASSERT_EQ(got(), ANSWERS);
  }

  auto judge = [&](const walk_fault& f, const child_result& result, bool killed) {
    std::string why = describe(f, result);
    std::string now = std::string(c.answer_file) == "/dev/null" ? std::string() : got();
    if (!killed && result.status == 0) {
      if (std::string(c.answer_file) != "/dev/null") {
        EXPECT_EQ(now, ANSWERS) << why;
      }
      return;
    }
    if (!killed) {
      EXPECT_TRUE(result.status == 1 || result.status == 99 || result.status == 255) << why;
    }
    // Whatever the end, the file holds the old answers untouched (nothing
    // was opened yet), or only new ones: never old bytes behind new ones.
    if (std::string(c.answer_file) == "answers" && now != OLD) {
      EXPECT_EQ(ANSWERS.compare(0, now.size(), now), 0) << why << ": answers mixed with old bytes";
    }
  };
  walk_faults(command, dir, reset, [&](const walk_fault& f, const child_result& r) { judge(f, r, false); });
  walk_kills(command, dir, reset, [&](const walk_fault& f, const child_result& r) { judge(f, r, true); });
}

INSTANTIATE_TEST_SUITE_P(
    atlook, atlook_answer_walk,
    ::testing::Values(answer_case{"old_answer_file", "answers", "%s"},
                      answer_case{"pipe", "/dev/stdout", "{ %s; echo $? > ran; } | cat > piped; exit $(cat ran)"},
                      answer_case{"device", "/dev/null", "%s"}),
    [](const ::testing::TestParamInfo<answer_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kesta_test
