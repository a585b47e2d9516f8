// Every command that writes to standard output, run into /dev/full: the
// lost output is a failure (status 1 where the run would have ended 0), said
// in one line on standard error, never a silent success.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "linux_fixture.h"

namespace kesta_test {
namespace {

TEST_F(linux_use, output_that_cannot_be_written_is_never_a_success) {
  struct row {
    const char* program;   // as it names itself on standard error
    std::string command;
    int status;
  } rows[] = {
      {"zet", ZET + " -version", 1},
      {"zet", ZET + " --help", 1},
      {"zet", ZET + " ATLOOK", 1},
      {"zet", "printf '\\025' | " + ZET, 1},   // the menu, left at once with its back key
      {"byteflip", BYTEFLIP + " -version", 1},
      {"byteflip", BYTEFLIP + " --help", 1},
      {"ATLOOK", ATLOOK + " -version", 1},
      {"ATLOOK", ATLOOK + " --help", 1},
      {"zetc", ZETC + " -version", 1},
      {"zetc", ZETC + " --help", 1},
      {"dbtool", DBTOOL + " --version", 1},
      {"dbtool", DBTOOL + " --help", 1},
      {"dbtool", DBTOOL + " dump file.db", 1},
      {"dbtool", DBTOOL + " check file.db", 1},
      {"dbtool", DBTOOL + " check --json file.db", 1},
      {"dbtool", DBTOOL + " export --format json file.db", 1},
      {"dbtool", DBTOOL + " reindex file.db", 1},
      {"IDXFIX", IDXFIX + " -version", 1},
      {"IDXFIX", IDXFIX + " --help", 1},
      {"IDXFIX", IDXFIX + " file.db", 1},
  };
  for (const row& r : rows) {
    child_result result = run(r.command + " >/dev/full");
    EXPECT_EQ(result.status, r.status) << r.command << "\n" << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << r.command << ": " << result.err;
    EXPECT_EQ(result.err.rfind(std::string(r.program) + ": cannot write", 0), 0u) << r.command << ": " << result.err;
  }
  // The same commands into a file are whole successes: the fixture works.
  for (const row& r : rows) EXPECT_EQ(run(r.command + " >out").status, 0) << r.command;
}

// Output a program writes itself, not through standard output, fails as
// the program's own failure.
TEST_F(linux_use, answer_and_error_files_on_a_full_device) {
  child_result atlook = run(ATLOOK + " requests /dev/full");
  EXPECT_EQ(atlook.status, 255) << "answers that were lost end like a failed read\n" << atlook.err;
  write_text(dir / "bad.zet", "fild\n");
  child_result zetc = run(ZETC + " bad.zet /dev/stdout >/dev/full");
  EXPECT_EQ(zetc.status, 1) << zetc.err;
  EXPECT_NE(zetc.err.find("zetc: cannot write the error file /dev/stdout: No space left on device"), std::string::npos)
      << zetc.err;
}

}  // namespace
}  // namespace kesta_test
