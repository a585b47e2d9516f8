// Values of 64 KiB where a command line is made from the environment: the
// print command of SPOOLER, and the editor of EDIT as the menu puts it
// before the file's path. Nothing is run, and the caller stays where it was.
// Each runs in a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_fixture.h"
#include "cmd/command_runner.h"
#include "cmd/print_spooler.h"

namespace {

using kesta_test::child_test;

const std::string long_value(64 * 1024, 'e');

class long_environment : public child_test {};

TEST_F(long_environment, spooler_line_too_long_prints_nothing) {
  kesta_test::write_text(root_ / "work" / "fields.zet", "x\n");
  env_.set("SPOOLER", long_value);
  const std::string before = kesta_test::drive_dir(kesta_test::DRIVE_C);
  EXPECT_EXIT(
      {
        int result = kesta::spool_file("fields.zet");
        std::exit(result == 1 && kesta_test::drive_dir(kesta_test::DRIVE_C) == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(shell_out())) << "the interpreter ran";
}

TEST_F(long_environment, editor_line_too_long_runs_nothing) {
  env_.set("EDIT", long_value);
  std::string line = std::string(std::getenv("EDIT")) + " fields.zet";
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  EXPECT_EXIT(std::exit(kesta::run_command(buffer.data()) == -1 ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(shell_out())) << "the interpreter ran";
  EXPECT_FALSE(std::filesystem::exists(prog_out())) << "a program ran";
}

}  // namespace
