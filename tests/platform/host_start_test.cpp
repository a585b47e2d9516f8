// Programs started with standard handles closed: the host layer's start-up
// puts /dev/null there before anything is opened.
#include <gtest/gtest.h>

#include <string>

#include "support/child_run.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace {

using namespace kesta_test;

// POSIX gives a newly opened file the lowest free descriptor. With 0, 1 or 2 closed, the program's
// own file could take that number and be read or written as a standard stream.
TEST(host_start, closed_standard_handles_never_receive_the_programs_files) {
  const struct {
    const char* closing;
    const char* why;
  } rows[] = {
      {"0<&-", "standard input closed: the child would read the file"},
      {"1>&-", "standard output closed: printf would write into the file"},
      {"2>&-", "standard error closed: the notice would write into the file"},
      {"0<&- 1>&- 2>&-", "all three closed"},
  };
  const std::string contents = "the file's own bytes\n";
  for (const auto& r : rows) {
    temp_dir dir{"kesta_start"};
    write_text(dir / "file", contents);
    std::string probe = shell_quoted(HANDLE_PROBE) + " " + shell_quoted((dir / "file").string());
    // An exec without a command applies the redirection to the subshell itself, so the probe
    // started next inherits the closed handles.
    child_result result =
        run_child("(exec " + std::string(r.closing) + "; " + probe + ")", dir.path());
    EXPECT_EQ(result.status, 0) << r.why;
    EXPECT_EQ(read_text(dir / "file"), contents) << r.why;
    EXPECT_EQ(read_text(dir / "file.in"), "") << r.why;
    std::string child_handles = read_text(dir / "file.fds");
    EXPECT_NE(child_handles.find("/dev/null"), std::string::npos) << r.why;
    // The newline makes this match the whole path, so that longer names such as "file.in" do not
    // count.
    EXPECT_EQ(child_handles.find((dir / "file").string() + "\n"), std::string::npos)
        << r.why << ": the child inherited the file\n" << child_handles;
  }
}

}  // namespace
