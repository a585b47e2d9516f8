// dbtool's command line as users of other command-line tools expect it:
// help for the program and for each command, a word that is no command, and
// - as an output name.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/db_fixture.h"

namespace kesta_test {
namespace {

const std::string dbtool = DBTOOL;

child_result run_in(const temp_dir& dir, const std::string& args) {
  return run_child("cd " + shell_quoted(dir.path().string()) + " && " + dbtool + " " + args, dir.path());
}

// The commands as the program's own help lists them: the test follows every
// command that is added.
std::vector<std::string> listed_commands(const temp_dir& dir) {
  std::istringstream help(run_in(dir, "--help").out);
  std::vector<std::string> names;
  bool in_list = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "Subcommands:") in_list = true;
    else if (line.empty()) in_list = false;
    else if (in_list) names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

TEST(dbtool_command_line, help_for_the_program_and_for_each_command) {
  temp_dir dir;
  const std::vector<std::string> commands = listed_commands(dir);
  ASSERT_GE(commands.size(), 6u);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "help"), commands.end());

  child_result help = run_in(dir, "help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, run_in(dir, "--help").out) << "help is the program's --help";
  EXPECT_EQ(help.err, "");
  for (const std::string& command : commands) {
    child_result one = run_in(dir, "help " + command);
    EXPECT_EQ(one.status, 0) << command;
    EXPECT_EQ(one.out, run_in(dir, command + " --help").out) << command;
    EXPECT_NE(one.out.find("Usage: dbtool " + command), std::string::npos) << one.out;
  }
}

// A word that names no command is said to be none, and every command is
// listed with what it does; with help before it, the same.
TEST(dbtool_command_line, a_word_that_is_no_command_lists_the_commands) {
  temp_dir dir;
  const std::vector<std::string> commands = listed_commands(dir);
  for (const std::string args : {"frob", "frob file.db", "help frob", "Create x.json x.db", "dumps file.db"}) {
    child_result result = run_in(dir, args);
    const std::string word = args.rfind("help ", 0) == 0 ? "frob" : args.substr(0, args.find(' '));
    EXPECT_EQ(result.status, 2) << args;
    EXPECT_EQ(result.out, "") << args;
    EXPECT_EQ(result.err.rfind("dbtool: '" + word + "' is not a dbtool command\n", 0), 0u) << result.err;
    for (const std::string& command : commands)
      EXPECT_NE(result.err.find("\n  " + command + " "), std::string::npos) << args << " lists no " << command;
  }
  EXPECT_FALSE(fs::exists(dir / "x.db"));
}

// - names standard output where the rows can go there, and is refused where
// the output is a database (never a file named -).
TEST(dbtool_command_line, dash_as_the_output_is_standard_output_or_refused) {
  temp_dir dir;
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  write_text(dir / "source.json", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  const struct {
    std::string args;
    std::string same_as;   // the run without -, which prints the same; empty: refused
    int status;
    std::string err_start;
  } rows[] = {
      {"export --type CUST file.db -", "export --type CUST file.db", 0, ""},
      {"export --format json file.db -", "export --format json file.db", 0, ""},
      {"export --format sqlite file.db -", "", 2, "dbtool: a SQLite database is a file, not a stream"},
      {"create source.json -", "", 1, "dbtool: a database is a file with companions, not a stream"},
      {"export --type CUST file.db out.csv", "", 2, "dbtool: OUT is for --format sqlite"},
  };
  for (const auto& r : rows) {
    child_result result = run_in(dir, r.args);
    EXPECT_EQ(result.status, r.status) << r.args << "\n" << result.err;
    EXPECT_EQ(result.err.rfind(r.err_start, 0), 0u) << r.args << "\n" << result.err;
    if (!r.same_as.empty()) {
      EXPECT_FALSE(result.out.empty()) << r.args;
      EXPECT_EQ(result.out, run_in(dir, r.same_as).out) << r.args;
    } else {
      EXPECT_EQ(result.out, "") << r.args;
    }
    EXPECT_FALSE(fs::exists(dir / "-")) << r.args;
    EXPECT_FALSE(fs::exists(dir / "out.csv")) << r.args;
  }
}

}  // namespace
}  // namespace kesta_test
