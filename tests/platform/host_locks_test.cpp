#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/file_contents.h"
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

// A lock by name: on the file the name leads to, for as long as its handle
// is open; a writer's lock stays on the old file when a rename puts a new one
// in its place, and the next lock by name is on the new one.
TEST(host_locks, a_lock_by_name_is_on_the_file_the_name_leads_to) {
  kesta_test::temp_dir dir;
  const std::string path = (dir / "file.db").string();
  kesta_test::write_text(dir / "file.db", "old");
  kesta::host_path_lock writer = kesta::host_lock_path(path.c_str(), host_lock_kind::exclusive);
  ASSERT_EQ(writer.result, host_lock_result::taken);
  ASSERT_GE(writer.handle, 0);
  for (host_lock_kind kind : {host_lock_kind::shared, host_lock_kind::exclusive}) {
    kesta::host_path_lock other = kesta::host_lock_path(path.c_str(), kind);
    EXPECT_EQ(other.result, host_lock_result::held_elsewhere);
    EXPECT_EQ(other.handle, -1);
  }
  kesta_test::write_text(dir / "new", "new");
  std::filesystem::rename(dir / "new", dir / "file.db");
  kesta::host_path_lock next = kesta::host_lock_path(path.c_str(), host_lock_kind::exclusive);
  EXPECT_EQ(next.result, host_lock_result::taken) << "the new file is not the one held";
  kesta::host_close(next.handle);
  kesta::host_close(writer.handle);

  // Nothing to lock: the caller's own checks see to these.
  std::filesystem::create_directory(dir / "folder");
  kesta_test::write_text(dir / "read_only", "x");
  kesta::host_set_read_only((dir / "read_only").c_str(), true);
  for (const std::string name : {"folder", "read_only"}) {
    kesta::host_path_lock none = kesta::host_lock_path((dir / name).c_str(), host_lock_kind::exclusive);
    EXPECT_EQ(none.result, host_lock_result::taken) << name;
    EXPECT_EQ(none.handle, -1) << name;
  }
  kesta::host_path_lock device = kesta::host_lock_path("/dev/null", host_lock_kind::shared);
  EXPECT_EQ(device.handle, -1) << "a device is not locked";
  kesta::host_path_lock reader = kesta::host_lock_path((dir / "missing").c_str(), host_lock_kind::shared);
  EXPECT_EQ(reader.result, host_lock_result::taken);
  EXPECT_EQ(reader.handle, -1) << "a reader of no file has nothing to lock";
}

// No file yet: writers hold the folder it goes in, one at a time, and the
// file the first one makes is locked by name by the next.
TEST(host_locks, writers_of_a_file_not_yet_made_go_one_at_a_time) {
  kesta_test::temp_dir dir;
  const std::string path = (dir / "file.db").string();
  kesta::host_path_lock first = kesta::host_lock_path(path.c_str(), host_lock_kind::exclusive);
  ASSERT_EQ(first.result, host_lock_result::taken);
  ASSERT_GE(first.handle, 0) << "the folder is held";
  kesta::host_path_lock second = kesta::host_lock_path(path.c_str(), host_lock_kind::exclusive);
  EXPECT_EQ(second.result, host_lock_result::held_elsewhere);
  kesta_test::write_text(dir / "file.db", "made");
  kesta::host_path_lock next = kesta::host_lock_path(path.c_str(), host_lock_kind::exclusive);
  EXPECT_EQ(next.result, host_lock_result::taken) << "the file made is locked by name";
  EXPECT_GE(next.handle, 0);
  kesta::host_close(next.handle);
  kesta::host_close(first.handle);
  EXPECT_EQ(kesta::host_lock_path((dir / "nowhere" / "file.db").c_str(), host_lock_kind::exclusive).handle, -1)
      << "no folder: the write fails on its own";
}

}  // namespace
