#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/reporting.h"
#include "probe_runner.h"

namespace {

using kesta_test::core_test;

TEST(program_name, keeps_at_most_the_last_fourteen_characters) {
  struct Row {
    const char* name;
    const char* field;
  } rows[] = {
      {"abcdefghijklmnopqrst", "ghijklmnopqrst"},  // 20 characters: the last 14
      {"abcdefghijklmno", "bcdefghijklmno"},       // 15
      {"abcdefghijklmn", "abcdefghijklmn"},        // exactly 14
      {"zet", "zet"},                              // shorter: not padded
      {nullptr, "zet"},                            // null changes nothing
      {"", ""},
      {"ATLOOK", "ATLOOK"},
  };
  for (const Row& row : rows) {
    kesta::set_program_name(row.name);
    EXPECT_STREQ(kesta::program_name, row.field) << (row.name != nullptr ? row.name : "null");
  }
}

TEST_F(core_test, version_option_alone_answers_and_ends) {
  auto result = run_probe({"-version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "3.2-860623 KARNLCK   MULTI-USR 01\n");
  EXPECT_EQ(result.err, "");
}

// Anything but the one argument "-version" goes on to the program, which
// the probe shows by its status 42 for an unknown action.
TEST_F(core_test, version_option_is_recognised_only_alone) {
  const std::vector<std::vector<std::string>> rows = {
      {"-version", "extra"}, {"extra", "-version"}, {"-Version"}, {"--version"}, {"-versio"}, {"-version "}};
  for (const auto& args : rows) {
    auto result = run_probe(args);
    EXPECT_EQ(result.status, 42) << args[0];
    EXPECT_EQ(result.out, "") << args[0];
  }
}

}  // namespace
