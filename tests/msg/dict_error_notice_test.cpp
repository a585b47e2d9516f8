#include "core/dict_error_notice.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "core/reporting.h"

namespace {

using kesta_test::CatalogueTest;

TEST_F(CatalogueTest, NoticeWritesMessagesThreeAndFive) {
  write("3 :first %d line\n5 :second %s line\n");
  testing::internal::CaptureStderr();
  kesta::show_dict_error_notice();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n\rfirst %d line\n\rsecond %s line\n\r");
}

TEST_F(CatalogueTest, NoticeWithoutCatalogueNamesTheNumbers) {
  unsetenv("KESTA");
  testing::internal::CaptureStderr();
  kesta::show_dict_error_notice();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n\rMessage number 3.\n\rMessage number 5.\n\r");
}

// dbherr of a program linked with the catalogue shows the catalogue form.
TEST_F(CatalogueTest, DbherrShowsTheCatalogueForm) {
  write("3 :dictionary trouble here\n5 :see the log there\n");
  unsetenv("DBPATH");
  EXPECT_EXIT(kesta::dbherr("db_open"), testing::ExitedWithCode(99),
              "dictionary trouble here\n\rsee the log there");
}

}  // namespace
