#include "platform/host_locks.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_files.h"
#include "support/scratch.h"

namespace {

using kesta::host_lock;
using kesta::host_lock_kind;
using kesta::host_lock_result;

int open_for(const std::string& path, int mode) {
  return kesta::host_open_native(path.c_str(), mode | kesta::HOST_O_BINARY | kesta::HOST_O_CREAT,
                                 kesta::HOST_S_IREAD | kesta::HOST_S_IWRITE);
}

// Two opens of one file stand for two programs: the locks belong to the
// open, not to the process.
TEST(host_locks, readers_share_and_a_writer_is_alone) {
  kesta_test::temp_dir dir;
  const std::string path = (dir / "file.db").string();
  struct Row {
    host_lock_kind first, second;
    host_lock_result expected;
  } rows[] = {
      {host_lock_kind::shared, host_lock_kind::shared, host_lock_result::taken},
      {host_lock_kind::shared, host_lock_kind::exclusive, host_lock_result::held_elsewhere},
      {host_lock_kind::exclusive, host_lock_kind::shared, host_lock_result::held_elsewhere},
      {host_lock_kind::exclusive, host_lock_kind::exclusive, host_lock_result::held_elsewhere},
  };
  for (const Row& row : rows) {
    int a = open_for(path, kesta::HOST_O_RDWR);
    int b = open_for(path, kesta::HOST_O_RDWR);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(host_lock(a, row.first), host_lock_result::taken);
    EXPECT_EQ(host_lock(b, row.second), row.expected);
    kesta::host_close(a);
    kesta::host_close(b);
  }
}

TEST(host_locks, a_lock_ends_with_its_handle_or_when_given_back) {
  kesta_test::temp_dir dir;
  const std::string path = (dir / "file.db").string();
  int a = open_for(path, kesta::HOST_O_RDWR);
  int b = open_for(path, kesta::HOST_O_RDWR);
  ASSERT_EQ(host_lock(a, host_lock_kind::exclusive), host_lock_result::taken);
  kesta::host_unlock(a);
  EXPECT_EQ(host_lock(b, host_lock_kind::exclusive), host_lock_result::taken);
  kesta::host_close(b);
  EXPECT_EQ(host_lock(a, host_lock_kind::exclusive), host_lock_result::taken);
  kesta::host_close(a);
}

TEST(host_locks, an_exclusive_lock_needs_a_handle_open_for_writing) {
  kesta_test::temp_dir dir;
  const std::string path = (dir / "file.db").string();
  int a = open_for(path, kesta::HOST_O_RDONLY);
  ASSERT_GE(a, 0);
  EXPECT_EQ(host_lock(a, host_lock_kind::exclusive), host_lock_result::failed);
  kesta::host_close(a);
}

}  // namespace
