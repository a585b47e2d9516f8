// Values of 64 KiB in the variables terminal start-up reads: TERM is cut to
// the type's nine characters; a TERMCAP or KESTA too long to name a file
// gives the message of a file that cannot be opened and status 1. Each runs
// in a child process.
#include <string>

#include "term_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

const std::string long_value(64 * 1024, 'v');

class long_environment : public terminal_test {};

TEST_F(long_environment, term_is_cut_to_nine_characters) {
  env.set("TERMCAP", dir.write("caps", "vvvvvvvvv|nine:co#77:\n"));
  env.set("TERM", long_value);
  EXPECT_EXIT(
      {
        term_start();
        std::exit(std::string(term_name) == "vvvvvvvvv" && screen_columns == 77 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(long_environment, termcap_or_kesta_naming_no_file) {
  const struct {
    const char* variable;
    const char* why;
  } rows[] = {
      {"TERMCAP", "the path is too long for the host"},
      {"KESTA", "the path does not fit its buffer"},
  };
  for (const auto& row : rows) {
    environment_guard local;
    local.set("TERM", "vt100");
    local.set(row.variable, long_value);
    EXPECT_EXIT(term_start(), ::testing::ExitedWithCode(1), "") << row.why;
    std::string said = errors.take();
    EXPECT_EQ(said.rfind("Unable to open the termcap file ", 0), 0u) << row.why << said.substr(0, 300);
    EXPECT_NE(said.find("...: File name too long.\n"), std::string::npos) << row.why << said;
  }
}

}  // namespace
