#include "core/dict_error_notice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue_fixture.h"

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

// A program linked with the catalogue shows the catalogue form when dbherr
// ends it.
TEST_F(CatalogueTest, DbherrShowsTheCatalogueForm) {
  write("3 :dictionary trouble here\n5 :see the log there\n");
  unsetenv("DBPATH");
  std::string err = (dir_ / "stderr").string();
  int status = std::system((std::string(NOTICE_PROBE) + " 2>" + err).c_str());
  // The shell's wait status: exit code in the second byte.
  EXPECT_EQ((status >> 8) & 0xFF, 99);
  std::ifstream in(err, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "\n\rdictionary trouble here\n\rsee the log there\n\r");
}

}  // namespace
