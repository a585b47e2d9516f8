// The options every Linux program answers: --help prints the usage on
// standard output and ends 0, --version the version line; the old forms
// stay as they were. Neither touches the folder it runs in.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "linux_fixture.h"

namespace kesta_test {
namespace {

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // Where run_child leaves what the program wrote.
  for (const char* own : {"stdout", "stderr", "status"}) names.erase(own);
  return names;
}

TEST_F(linux_use, help_and_version_answer_on_standard_output) {
  const std::string version = "3.2-860623 KARNLCK   MULTI-USR 01\n";
  struct row {
    std::string command;
    int status;
    std::string out_start;   // what standard output starts with
  } rows[] = {
      {BYTEFLIP + " --help", 0, "usage: byteflip [-v] filename\n"},
      {ZET + " --help", 0, "usage: zet "},
      {ATLOOK + " --help", 0, "usage: ATLOOK request_file answer_file\n"},
      {IDXFIX + " --help", 0, "usage: IDXFIX [-dictionary] filename\n"},
      {ZETC + " --help", 0, "usage: zetc [-error-limit N] SOURCE ERRORS\n"},
      {DBTOOL + " --help", 0, "Works on database files"},
      {BYTEFLIP + " --version", 0, version},
      {ZET + " --version", 0, version},   // without a terminal: TERM is unset here
      {ATLOOK + " --version", 0, version},
      {IDXFIX + " --version", 0, version},
      {ZETC + " --version", 0, version},
      {DBTOOL + " --version", 0, "dbtool 3.2.860623\n"},
      // The old forms, as they were.
      {BYTEFLIP + " -version", 0, version},
      {ATLOOK + " -version", 0, version},
      {IDXFIX + " -version", 0, version},
      {ZETC + " -version", 0, version},
      {"TERM=xterm " + ZET + " -version", 0, version},
      {ATLOOK, 1, ""},   // no arguments: a silent status 1
  };
  const std::set<std::string> before = entries(dir.path());
  for (const row& r : rows) {
    child_result result = run(r.command);
    EXPECT_EQ(result.status, r.status) << r.command << "\n" << result.err;
    EXPECT_EQ(result.out.rfind(r.out_start, 0), 0u) << r.command << ": " << result.out;
    EXPECT_EQ(result.err, "") << r.command;
    // zet copies kesta.db into its database directory only for a menu or a header.
    EXPECT_EQ(entries(dir.path()), before) << r.command;
  }
}

// What a wrong command line shows stays on standard error, with the status
// of a usage error.
TEST_F(linux_use, a_wrong_command_line_still_shows_the_usage_on_standard_error) {
  struct row {
    std::string command;
    int status;
    std::string err_start;
  } rows[] = {
      {BYTEFLIP, 1, "usage: byteflip [-v] filename\n"},
      {BYTEFLIP + " --help extra", 1, "usage: byteflip"},
      {IDXFIX + " -x", 2, "usage: IDXFIX"},
      {ZETC + " one", 2, "usage: zetc"},
  };
  for (const row& r : rows) {
    child_result result = run(r.command);
    EXPECT_EQ(result.status, r.status) << r.command;
    EXPECT_EQ(result.out, "") << r.command;
    EXPECT_EQ(result.err.rfind(r.err_start, 0), 0u) << r.command << ": " << result.err;
  }
}

}  // namespace
}  // namespace kesta_test
