/*
 * Checks how programs are started and how their results come back. The fixture fills two folders
 * on PATH with small shell scripts, and the tests start them by name or hand a command line to the
 * interpreter. A script reports through its exit status or by writing to the file named in OUT,
 * which the test then reads. A result of -1 means that nothing was started, and death by a signal
 * counts as 128 plus its number.
 */
#include "platform/host_paths.h"
#include "platform/host_processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform_fixture.h"
#include "support/child_run.h"

namespace {

using kesta_test::drive_test;
using kesta_test::read_text;
using kesta_test::write_script;
using kesta_test::write_text;
namespace fs = std::filesystem;

// A folder on PATH with small scripts; each exits with its own status.
class process_test : public drive_test {
 protected:
  // The base goes first, since it makes the scratch root that these folders are put in and moves
  // the process to "work".
  void SetUp() override {
    drive_test::SetUp();
    fs::create_directory(root_ / "bin");
    fs::create_directory(root_ / "bin2");
    write_script(root_ / "bin" / "plain", "exit 3\n");
    write_script(root_ / "bin" / "both.com", "exit 4\n");
    write_script(root_ / "bin" / "both.exe", "exit 5\n");
    write_script(root_ / "bin2" / "later.exe", "exit 6\n");
    write_script(root_ / "bin" / "killed", "kill -9 $$\n");
    // Puts brackets around each argument, so that empty ones and blanks inside one can be seen in
    // the output.
    write_script(root_ / "bin" / "args",
                 "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$OUT\"\n");
    write_script(root_ / "work" / "here", "exit 8\n");
    // It has the text of a script but is written as plain text, for the row that expects a
    // refusal.
    write_text(root_ / "bin" / "notexec", "#!/bin/sh\nexit 9\n");
    // PATH holds nothing but the two scratch folders, so no system program can answer for a name
    // that should not be found.
    env_.set("PATH", (root_ / "bin").string() + ":" + (root_ / "bin2").string());
    env_.set("OUT", (root_ / "out").string());
  }
};

TEST_F(process_test, programs_are_found_and_their_status_comes_back) {
  struct Row {
    std::string program;
    int status;
    const char* why;
  } rows[] = {
      {"plain", 3, "found along PATH"},
      {"both", 4, "\".com\" is tried before \".exe\""},
      {"both.exe", 5, "a name with an extension is taken as it is"},
      {"later", 6, "the second PATH folder, with \".exe\""},
      {"killed", 128 + 9, "killed by a signal"},
      {"here", -1, "a bare name is not looked for in the working folder"},
      {"./here", 8, "a name with a folder is started as named"},
      {(root_ / "bin" / "both").string(), 4, "a full path gets the extensions too"},
      {"notexec", -1, "not executable"},
      {"missing", -1, "nowhere"},
      {"", -1, "no name"},
  };
  for (const Row& row : rows) {
    // The list begins with the program's own name and ends with a null pointer, as in an exec
    // call.
    const char* argv[] = {row.program.c_str(), nullptr};
    EXPECT_EQ(kesta::host_spawn(row.program.c_str(), argv), row.status) << row.why;
  }
}

TEST_F(process_test, arguments_arrive_as_given) {
  const char* argv[] = {"args", "one two", "a\\b", "", "*", nullptr};
  ASSERT_EQ(kesta::host_spawn("args", argv), 0);
  // The blank, the backslash, the empty string and the star all survive, so no shell has split or
  // expanded them on the way.
  EXPECT_EQ(read_text(root_ / "out"), "[one two][a\\b][][*]");
}

TEST_F(process_test, children_start_in_the_current_drives_directory) {
  // Changing D's directory does not move the process; selecting D does, and the child inherits
  // that place.
  ASSERT_EQ(kesta::host_change_dir("D:\\DB"), 0);
  ASSERT_EQ(kesta::host_select_drive(kesta_test::DRIVE_D), 0);
  ASSERT_EQ(kesta::host_run_interpreter("pwd -P > \"$OUT\""), 0);
  EXPECT_EQ(read_text(root_ / "out"), (root_ / "d" / "DB").string() + "\n");
}

TEST_F(process_test, interpreter_is_comspec_or_the_shell) {
  env_.unset("COMSPEC");
  EXPECT_EQ(kesta::host_run_interpreter("exit 12"), 12);
  env_.set("COMSPEC", "");
  EXPECT_EQ(kesta::host_run_interpreter("exit 13"), 13) << "empty COMSPEC: the shell";
  // COMSPEC is looked up along PATH like any program and gets "-c" and the whole command line as
  // one argument.
  env_.set("COMSPEC", "args");
  EXPECT_EQ(kesta::host_run_interpreter("type x.bat"), 0);
  EXPECT_EQ(read_text(root_ / "out"), "[-c][type x.bat]");
  env_.set("COMSPEC", "missing");
  // The shell would have returned 0 for this command, so -1 shows that a COMSPEC that cannot be
  // found is not replaced by the shell.
  EXPECT_EQ(kesta::host_run_interpreter("exit 0"), -1);
}

TEST_F(process_test, interrupt_key_stays_ignored_in_the_child_when_ignored) {
  write_script(root_ / "bin" / "self_interrupt", "kill -INT $$\nexit 0\n");
  const char* argv[] = {"self_interrupt", nullptr};
  EXPECT_EQ(kesta::host_spawn("self_interrupt", argv), 128 + SIGINT);
  // An ignored signal stays ignored across exec, so the script outlives its own interrupt and
  // reaches "exit 0". With the default disposition it dies first and gives 128 + 2.
  std::signal(SIGINT, SIG_IGN);
  EXPECT_EQ(kesta::host_spawn("self_interrupt", argv), 0);
  std::signal(SIGINT, SIG_DFL);
}

TEST_F(process_test, status_comes_back_when_the_program_inherited_child_signals_ignored) {
  // Ignored, finished children are not kept for the wait: without a reset
  // the status would be lost and the start taken for a failure.
  struct sigaction ignore{}, before{}, after{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &before), 0);
  const char* argv[] = {"plain", nullptr};
  int status = kesta::host_spawn("plain", argv);
  int interpreted = kesta::host_run_interpreter("exit 12");
  // Puts back what the test process had and, in the same call, fetches what the two starts left
  // behind. That has to be the ignore set above.
  sigaction(SIGCHLD, &before, &after);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(interpreted, 12);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "the program's own disposition is put back";
}

}  // namespace
