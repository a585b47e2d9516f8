/*
 * Checks that a file's serial number belongs to the file and not to its name. A hard link on drive
 * D gives the number of the file made on drive C, and an open handle gives the number that the
 * name gave.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "platform/host_handles.h"
#include "platform/host_names.h"
#include "platform_fixture.h"

namespace {

using kesta_test::drive_test;
using kesta_test::write_text;
namespace fs = std::filesystem;

using file_info_test = drive_test;

TEST_F(file_info_test, serial_numbers_tell_files_apart) {
  write_text(root_ / "work" / "one", "1");
  write_text(root_ / "work" / "two", "2");
  fs::create_hard_link(root_ / "work" / "one", root_ / "d" / "link");
  std::uint64_t one = 0, two = 0, link = 0, by_handle = 0;
  ASSERT_EQ(kesta::host_file_serial("one", &one), 0);
  ASSERT_EQ(kesta::host_file_serial("two", &two), 0);
  ASSERT_EQ(kesta::host_file_serial("D:\\link", &link), 0);
  EXPECT_NE(one, two);
  EXPECT_EQ(one, link) << "two names of one file";

  int handle = kesta::host_open("one", kesta::HOST_O_RDONLY, 0);
  ASSERT_EQ(kesta::host_handle_serial(handle, &by_handle), 0);
  EXPECT_EQ(by_handle, one);
  kesta::host_close(handle);

  // A missing file, a drive that is not mapped and a handle number that was not opened here each
  // give -1.
  EXPECT_EQ(kesta::host_file_serial("missing", &one), -1);
  EXPECT_EQ(kesta::host_file_serial("F:\\one", &one), -1);
  EXPECT_EQ(kesta::host_handle_serial(3000, &one), -1);
}

}  // namespace
