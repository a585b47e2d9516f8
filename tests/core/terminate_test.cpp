// The common exit, run in the probe program.
#include <gtest/gtest.h>

#include <string>

#include "probe_runner.h"

namespace {

using kesta_test::core_test;
using kesta_test::read_text;
using kesta_test::write_text;
namespace fs = std::filesystem;

using terminate_test = core_test;

// The file named by --late receives the current directory and the state of standard error as they
// are during the exit. With an errlog in place, late error output is appended after "old" and none
// of it reaches the caller.
TEST_F(terminate_test, late_error_output_goes_to_the_end_of_the_log) {
  write_text(db() / "errlog", "old\r\n");
  auto result = run_probe({"--late=" + (root_ / "late").string(), "terminate", "7"});
  EXPECT_EQ(result.status, 7);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_text(db() / "errlog"), "old\r\nlate\n");
  EXPECT_EQ(read_text(root_ / "late"), work().string() + "\nstderr open\n");
}

// The missing log must not be created by the exit, neither in the database folder nor in the
// working folder.
TEST_F(terminate_test, without_a_log_standard_error_stays_closed) {
  auto result = run_probe({"--late=" + (root_ / "late").string(), "terminate", "0"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_text(root_ / "late"), work().string() + "\nstderr closed\n");
  EXPECT_FALSE(fs::exists(db() / "errlog"));
  EXPECT_FALSE(fs::exists(work() / "errlog"));
}

// One stream has a plain name and lands in work(); the other is given by drive and lands under
// root_ / "d". The exit status must survive the closing.
TEST_F(terminate_test, registered_streams_are_flushed_and_closed) {
  auto result = run_probe({"--stream=out.txt", "--stream=D:\\DB\\two.txt", "terminate", "3"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(read_text(work() / "out.txt"), "data\r\n");
  EXPECT_EQ(read_text(root_ / "d" / "DB" / "two.txt"), "data\r\n");
}

// The exit puts back the place before the first change of directory, also
// after a change of drive; a program that never changed stays put.
TEST_F(terminate_test, start_location_is_put_back) {
  fs::create_directory(work() / "sub");
  const std::string late = "--late=" + (root_ / "late").string();
  struct Row {
    std::vector<std::string> moves;
    // In the second row the first --chdir fixes work() as the start, and the later drive change
    // does not replace it. In the third the drive changes first, so the start is the root of D. In
    // the fourth selecting a drive saves nothing, and the program stays on D.
    fs::path where;
  } rows[] = {
      {{"--chdir=sub"}, work()},
      {{"--chdir=sub", "--drive=D", "--chdir=\\DB"}, work()},
      {{"--drive=D", "--chdir=DB"}, root_ / "d"},
      {{"--drive=D"}, root_ / "d"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.moves;
    args.push_back(late);
    args.push_back("terminate");
    args.push_back("0");
    auto result = run_probe(args);
    EXPECT_EQ(result.status, 0) << row.moves.back();
    EXPECT_EQ(read_text(root_ / "late"), row.where.string() + "\nstderr closed\n") << row.moves.back();
  }
}

}  // namespace
