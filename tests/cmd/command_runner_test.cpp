#include "cmd/command_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "child_fixture.h"
#include "core/locations.h"

namespace {

using kesta_test::child_test;
using kesta_test::read_lines;
using kesta_test::write_script;
using Lines = std::vector<std::string>;

int run(const std::string& line) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  return kesta::run_command(buffer.data());
}

TEST_F(child_test, direct_start_passes_the_words_as_argument_vector) {
  char line[] = "prog FILE";
  EXPECT_EQ(kesta::run_command(line), 0);
  EXPECT_EQ(read_lines(prog_out()), (Lines{(root_ / "work").string(), "prog", "FILE"}));
  EXPECT_FALSE(std::filesystem::exists(shell_out())) << "the interpreter must not run";
  // The caller's buffer is split in place.
  EXPECT_STREQ(line, "prog");
  EXPECT_STREQ(line + 5, "FILE");
}

TEST_F(child_test, direct_start_returns_the_exit_status) {
  env_.set("ARGV_DUMP_STATUS", "3");
  EXPECT_EQ(run("prog"), 3);
  EXPECT_FALSE(std::filesystem::exists(shell_out()));
}

TEST_F(child_test, blanks_and_tabs_separate_words) {
  struct Row {
    const char* line;
    Lines words;
  } rows[] = {
      {"prog a b", {"prog", "a", "b"}},
      {" \t prog\t \ta  \tb\t ", {"prog", "a", "b"}},
      {"\tprog", {"prog"}},
      {"prog\t\t", {"prog"}},
  };
  for (const Row& row : rows) {
    clear_outputs();
    EXPECT_EQ(run(row.line), 0) << row.line;
    Lines expected{(root_ / "work").string()};
    expected.insert(expected.end(), row.words.begin(), row.words.end());
    EXPECT_EQ(read_lines(prog_out()), expected) << '"' << row.line << '"';
  }
}

// A program named from a drive or the root is started at that place, not
// searched for in PATH.
TEST_F(child_test, program_named_with_drive_or_root_is_started_there) {
  env_.set("PATH", (root_ / "work").string());
  std::string host = (root_ / "bin" / "prog").string();
  std::string system = host;
  for (char& c : system)
    if (c == '/') c = '\\';
  for (const std::string& name : {"C:" + system, system, host}) {
    clear_outputs();
    EXPECT_EQ(run(name + " x"), 0) << name;
    EXPECT_EQ(read_lines(prog_out()), (Lines{(root_ / "work").string(), name, "x"})) << name;
  }
}

TEST_F(child_test, batch_file_goes_to_the_interpreter) {
  // A program of the batch file's name must not be started directly.
  std::filesystem::copy_file(ARGV_DUMP, root_ / "bin" / "SETUP.BAT");
  kesta_test::make_executable(root_ / "bin" / "SETUP.BAT");
  for (const char* line : {"SETUP.BAT", "setup.bat one two", "SeTuP.bAt\tone  "}) {
    clear_outputs();
    EXPECT_EQ(run(line), 7) << line;
    std::string tail = line;
    while (!tail.empty() && tail.back() == ' ') tail.pop_back();
    EXPECT_EQ(read_lines(shell_out()), (Lines{(root_ / "work").string(), "-c", tail + " "}))
        << line;
    EXPECT_FALSE(std::filesystem::exists(prog_out())) << line;
  }
}

// The interpreter is a Linux program too: the batch file it is to run is
// named in host form, as a program started directly would be.
TEST_F(child_test, batch_file_named_by_a_system_path_reaches_the_interpreter_in_host_form) {
  std::filesystem::create_directories(root_ / "work" / "sub");
  const std::string host = (root_ / "work" / "sub" / "setup.bat").string();
  write_script(host, "echo \"ran $1\" > \"$ARGV_DUMP_OUT\"\nexit 4\n");
  std::string system = host;
  for (char& c : system)
    if (c == '/') c = '\\';
  const struct {
    std::string line;
    std::string interpreted;
    const char* why;
  } rows[] = {
      {system + " one", host + " one ", "rooted system path"},
      {"C:" + system + "\tone", host + "\tone ", "with its drive"},
      {"sub\\setup.bat one\\two", "sub/setup.bat one\\two ", "relative; later words as written"},
      {"  sub\\setup.bat", "  sub/setup.bat ", "leading blanks kept"},
  };
  for (const auto& row : rows) {
    clear_outputs();
    EXPECT_EQ(run(row.line), 7) << row.why;
    EXPECT_EQ(read_lines(shell_out()), (Lines{(root_ / "work").string(), "-c", row.interpreted}))
        << row.why;
  }
  // With the shell as interpreter the batch file runs.
  env_.unset("COMSPEC");
  clear_outputs();
  EXPECT_EQ(run(system + " arg"), 4);
  EXPECT_EQ(read_lines(prog_out()), Lines{"ran arg"});
}

TEST_F(child_test, missing_program_falls_back_to_the_interpreter) {
  EXPECT_EQ(run("nosuchprogram  arg"), 7);
  // The interpreter gets the line as written, not the split words.
  EXPECT_EQ(read_lines(shell_out()),
            (Lines{(root_ / "work").string(), "-c", "nosuchprogram  arg "}));
}

TEST_F(child_test, nothing_runnable_gives_minus_one) {
  env_.set("COMSPEC", (root_ / "no-interpreter").string());
  EXPECT_EQ(run("nosuchprogram arg"), -1);
  EXPECT_EQ(run("SETUP.BAT"), -1);
}

// Lines the runner refuses: nothing at all is started.
TEST_F(child_test, lines_that_do_not_fit_are_refused) {
  std::string fifty_words = "prog";
  for (int i = 1; i < 50; ++i) fifty_words += " w";
  std::string long_line = "prog " + std::string(123, 'x');
  ASSERT_EQ(long_line.size(), 128u);
  for (const std::string& line : {std::string(), std::string(" \t "), long_line, fifty_words}) {
    clear_outputs();
    EXPECT_EQ(run(line), -1) << '"' << line << '"';
    EXPECT_FALSE(std::filesystem::exists(prog_out())) << line;
    EXPECT_FALSE(std::filesystem::exists(shell_out())) << line;
  }
}

TEST_F(child_test, lines_at_the_limits_are_run) {
  struct Row {
    std::string line;
    std::size_t words;
  } rows[] = {{"prog " + std::string(122, 'x'), 2}, {"prog", 49}};
  for (int i = 1; i < 49; ++i) rows[1].line += " w";
  ASSERT_EQ(rows[0].line.size(), 127u);
  for (const Row& row : rows) {
    clear_outputs();
    EXPECT_EQ(run(row.line), 0) << row.line;
    // The working directory, then one line per word.
    EXPECT_EQ(read_lines(prog_out()).size(), 1 + row.words) << row.line;
  }
}

// The interpreter's tail is " /c ", the line without trailing blanks and one
// blank, at most 128 bytes: 123 characters fit.
TEST_F(child_test, interpreter_tail_length) {
  struct Row {
    std::string line;
    int expected;
  } rows[] = {
      {std::string(123, 'a'), 7},
      {std::string(123, 'a') + "     ", 7},
      {std::string(124, 'a'), -1},
  };
  for (const Row& row : rows) {
    clear_outputs();
    EXPECT_EQ(kesta::run_shell(row.line.c_str()), row.expected) << row.line.size();
    if (row.expected == 7)
      EXPECT_EQ(read_lines(shell_out()),
                (Lines{(root_ / "work").string(), "-c", std::string(123, 'a') + " "}));
    else
      EXPECT_FALSE(std::filesystem::exists(shell_out()));
  }
}

// Children that move do not move the caller: drive D, directory OTHER.
TEST_F(child_test, child_that_changes_directory_leaves_the_caller_in_place) {
  kesta_test::write_script(root_ / "bin" / "mover", "cd /\nexit 0\n");
  ASSERT_EQ(kesta::host_select_drive(kesta_test::DRIVE_D), 0);
  ASSERT_EQ(kesta::host_change_dir("\\OTHER"), 0);
  for (const char* line : {"mover", "cd \\", "MOVE.BAT"}) {
    run(line);
    EXPECT_EQ(kesta::host_current_drive(), kesta_test::DRIVE_D) << line;
    EXPECT_EQ(kesta_test::drive_dir(kesta_test::DRIVE_D), "OTHER") << line;
    EXPECT_EQ(kesta_test::drive_dir(kesta_test::DRIVE_C), kesta_test::system_dir(root_ / "work"))
        << line;
  }
  // The children ran where the caller was.
  EXPECT_EQ(read_lines(shell_out()).front(), (root_ / "d" / "OTHER").string());
}

TEST_F(child_test, program_started_under_ignored_child_signals_runs_once) {
  // A lost status once made the runner hand the same line to the
  // interpreter, which ran the program a second time.
  write_script(root_ / "bin" / "counter", "echo ran >> \"$SHELL_OUT\"\nexit 5\n");
  env_.unset("COMSPEC");
  std::signal(SIGCHLD, SIG_IGN);
  char line[] = "counter";
  int status = kesta::run_command(line);
  std::signal(SIGCHLD, SIG_DFL);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(read_lines(shell_out()), std::vector<std::string>{"ran"});
}

}  // namespace
