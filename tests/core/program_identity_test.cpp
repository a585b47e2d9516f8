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

TEST_F(core_test, version_and_help_options_alone_answer_on_standard_output_and_end) {
  const struct {
    const char* option;
    const char* out;
  } rows[] = {
      {"-version", "3.2-860623 KARNLCK   MULTI-USR 01\n"},   // the old form
      {"--version", "3.2-860623 KARNLCK   MULTI-USR 01\n"},
      {"--help", "usage: core_probe [options] action [arguments]\n"},
  };
  for (const auto& row : rows) {
    auto result = run_probe({row.option});
    EXPECT_EQ(result.status, 0) << row.option;
    EXPECT_EQ(result.out, row.out) << row.option;
    EXPECT_EQ(result.err, "") << row.option;
  }
}

// Anything but one of these options alone goes on to the program, which
// the probe shows by its status 42 for an unknown action.
TEST_F(core_test, version_and_help_options_are_recognised_only_alone) {
  const std::vector<std::vector<std::string>> rows = {
      {"-version", "extra"}, {"extra", "-version"}, {"-Version"}, {"---version"}, {"-versio"},
      {"-version "}, {"--help", "extra"}, {"-help"}, {"--HELP"}, {"extra", "--version"}};
  for (const auto& args : rows) {
    auto result = run_probe(args);
    EXPECT_EQ(result.status, 42) << args[0];
    EXPECT_EQ(result.out, "") << args[0];
  }
}

}  // namespace
