#include "core/dict_error_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue_fixture.h"
#include "support/child_run.h"

namespace {

using kesta_test::catalogue_test;

TEST_F(catalogue_test, notice_writes_messages_three_and_five) {
  write("3 :first %d line\n5 :second %s line\n");
  testing::internal::CaptureStderr();
  kesta::show_dict_error_notice();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n\rfirst %d line\n\rsecond %s line\n\r");
}

// Without the catalogue the numbers are shown, and a line says that the
// catalogue was not found and where it was looked for.
TEST_F(catalogue_test, notice_without_catalogue_names_the_numbers_and_why) {
  env_.unset("KESTA");
  testing::internal::CaptureStderr();
  kesta::show_dict_error_notice();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n\rMessage number 3.\n\rMessage number 5.\n\r"
            "The message catalogue was not found: KESTA is not set.\n\r");
  env_.set("KESTA", "/nonexistent/kesta");
  testing::internal::CaptureStderr();
  kesta::show_dict_error_notice();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n\rMessage number 3.\n\rMessage number 5.\n\r"
            "The message catalogue was not found: /nonexistent/kesta/kesta.msg cannot be opened: "
            "No such file or directory.\n\r");
}

// A program linked with the catalogue shows the catalogue form when dbherr
// ends it.
TEST_F(catalogue_test, dbherr_shows_the_catalogue_form) {
  write("3 :dictionary trouble here\n5 :see the log there\n");
  env_.unset("DBPATH");
  kesta_test::child_result result = kesta_test::run_child(NOTICE_PROBE, dir_);
  EXPECT_EQ(result.status, 99);
  // No errlog here: the entry's reason follows the notice.
  const std::string notice = "\n\rdictionary trouble here\n\rsee the log there\n\r";
  EXPECT_EQ(result.err.substr(0, notice.size()), notice);
  EXPECT_EQ(result.err.substr(notice.size(), 19), "Notes: probe\nErrno:");
}

}  // namespace
