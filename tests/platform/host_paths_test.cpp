/*
 * Checks how names with drive letters and backslashes become host paths, and how each drive keeps
 * a current directory of its own. The fixture maps C to the host root with "work" as its
 * directory, and D and E to scratch folders. Only the current drive's directory is also the
 * directory of the process, so many tests compare both after a change. The last test removes the
 * working directory and follows what relative names do from then until a rooted change.
 */
#include "platform/host_handles.h"
#include "platform/host_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform_fixture.h"

namespace {

using kesta_test::DRIVE_C;
using kesta_test::DRIVE_D;
using kesta_test::DRIVE_E;
using kesta_test::drive_dir;
using kesta_test::drive_test;
using kesta_test::system_dir;
namespace fs = std::filesystem;

TEST_F(drive_test, system_paths_become_host_paths) {
  // Only E is moved, so "E:f" starts in "DB" while "D:file" still starts at D's root.
  ASSERT_EQ(kesta::host_change_dir("E:\\DB"), 0);
  const std::string work = (root_ / "work").string();
  const std::string d = (root_ / "d").string();
  const std::string e = (root_ / "e").string();
  struct Row {
    const char* path;
    std::string host;
    const char* why;
  } rows[] = {
      {"file", work + "/file", "relative to drive C's directory"},
      {"sub\\f.db", work + "/sub/f.db", "backslash separates"},
      {"sub/f.db", work + "/sub/f.db", "slash separates too"},
      {"\\etc\\x", "/etc/x", "leading separator: root of the current drive"},
      {"/etc/x", "/etc/x", "a host path on drive C stays as it is"},
      {"", work, "empty: the current directory"},
      {"..\\up", root_.string() + "/up", "parent of the current directory"},
      {"C:\\..\\..\\x", "/x", "no climbing above a drive's root"},
      {"D:file", d + "/file", "drive D starts at its root"},
      {"D:\\DB\\f", d + "/DB/f", "rooted on drive D"},
      {"d:\\DB/f", d + "/DB/f", "lower-case letter, mixed separators"},
      {"D:\\..\\..\\f", d + "/f", "'..' stays inside drive D"},
      {"E:f", e + "/DB/f", "drive E's own current directory"},
      {"E:.\\.\\f", e + "/DB/f", "'.' parts drop out"},
      {"F:f", "", "an unmapped drive gives no host path"},
      {"1:f", "", "not a drive letter"},
  };
  // An empty host path is the answer for a name that cannot be mapped, whereas an empty name gives
  // the current directory. For "D:\..\..\f" both ".." parts stop at D's root, which leaves "f"
  // directly under the folder of D.
  for (const Row& row : rows) EXPECT_EQ(kesta::host_path_from(row.path), row.host) << row.why;
}

// The steps build on each other: each block starts from the drive and the directories that the one
// before it left.
TEST_F(drive_test, each_drive_keeps_its_own_directory) {
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_C);
  EXPECT_EQ(drive_dir(DRIVE_C), system_dir(root_ / "work"));
  EXPECT_EQ(drive_dir(DRIVE_D), "");

  // Changing D's directory from drive C moves neither C nor the process.
  ASSERT_EQ(kesta::host_change_dir("D:\\DB"), 0);
  EXPECT_EQ(drive_dir(DRIVE_D), "DB");
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_C);
  EXPECT_EQ(fs::current_path(), root_ / "work");

  // Selecting D puts the process where D is; relative changes follow D.
  ASSERT_EQ(kesta::host_select_drive(DRIVE_D), 0);
  EXPECT_EQ(fs::current_path(), root_ / "d" / "DB");
  ASSERT_EQ(kesta::host_change_dir("deep"), 0);
  EXPECT_EQ(drive_dir(DRIVE_D), "DB\\deep");
  EXPECT_EQ(fs::current_path(), root_ / "d" / "DB" / "deep");
  EXPECT_EQ(drive_dir(DRIVE_C), system_dir(root_ / "work"));

  // A lone separator means the root of the current drive, here D's folder, and not the root of the
  // host.
  ASSERT_EQ(kesta::host_change_dir("\\"), 0);
  EXPECT_EQ(drive_dir(DRIVE_D), "");
  EXPECT_EQ(fs::current_path(), root_ / "d");

  // Back on C, the process is in C's directory again; D remembers its own.
  ASSERT_EQ(kesta::host_change_dir("E:DB"), 0);
  ASSERT_EQ(kesta::host_select_drive(DRIVE_C), 0);
  EXPECT_EQ(fs::current_path(), root_ / "work");
  EXPECT_EQ(drive_dir(DRIVE_E), "DB");
  EXPECT_EQ(drive_dir(DRIVE_D), "");
}

// Each refused path is checked against both drives and the process, because a change made halfway
// would show in only one of them. "plain" exists but is a file, and "D:\DB\nothing" has a good
// parent but no last folder. The empty name is refused here although it maps to the current
// directory as a path.
TEST_F(drive_test, refused_changes_leave_everything_in_place) {
  kesta_test::write_text(root_ / "work" / "plain", "x");
  for (const char* path : {"missing", "plain", "F:\\", "", "D:\\DB\\nothing"}) {
    EXPECT_EQ(kesta::host_change_dir(path), -1) << path;
    EXPECT_EQ(drive_dir(DRIVE_C), system_dir(root_ / "work")) << path;
    EXPECT_EQ(drive_dir(DRIVE_D), "") << path;
    EXPECT_EQ(fs::current_path(), root_ / "work") << path;
  }
  EXPECT_EQ(kesta::host_change_dir(nullptr), -1);
}

TEST_F(drive_test, unknown_drives_cannot_be_selected) {
  // D is made current first, so that a refused selection which fell back to C would be noticed.
  ASSERT_EQ(kesta::host_select_drive(DRIVE_D), 0);
  // Drives count from 0 for A: 5 is F and 25 is Z, letters that are not mapped, while -1, 26 and
  // 1000 are no letters at all.
  for (int number : {-1, 5, 25, 26, 1000}) {
    EXPECT_FALSE(kesta::host_drive_exists(number)) << number;
    EXPECT_EQ(kesta::host_select_drive(number), -1) << number;
    EXPECT_EQ(kesta::host_current_drive(), DRIVE_D) << number;
  }
  EXPECT_TRUE(kesta::host_drive_exists(DRIVE_C));
  EXPECT_TRUE(kesta::host_drive_exists(DRIVE_E));
}

// The directory is reported without drive letter or leading separator. "DB\deep" is 7 characters,
// so 8 bytes are just enough and 7 are refused rather than filled with a shortened name.
TEST_F(drive_test, current_directory_needs_room_for_it_all) {
  ASSERT_EQ(kesta::host_change_dir("D:\\DB\\deep"), 0);
  char buffer[8];
  EXPECT_EQ(kesta::host_current_dir(DRIVE_D, buffer, 8), 0);  // "DB\deep" and NUL
  EXPECT_STREQ(buffer, "DB\\deep");
  EXPECT_EQ(kesta::host_current_dir(DRIVE_D, buffer, 7), -1);
  EXPECT_EQ(kesta::host_current_dir(DRIVE_D, buffer, 0), -1);
  // Drive 7 is H, which is not mapped, so the size of the buffer does not matter.
  EXPECT_EQ(kesta::host_current_dir(7, buffer, sizeof buffer), -1);
}

TEST_F(drive_test, drive_setting_ignores_what_it_cannot_use) {
  const std::string e = (root_ / "e").string();
  // Entries are separated by semicolons, and a bad one is passed over without spoiling those after
  // it: "x" has no "=", "7" is no letter, and one entry is empty. Only "a=" adds a drive.
  env_.set("KESTA_DRIVES",
           "Q=" + (root_ / "none").string() + ";C=" + e + ";x;7=" + e + ";;a=" + e + ";G=");
  // The reset comes after the new setting, so that the checks below see its drives. The set is
  // replaced and not added to, which is why D is gone.
  kesta::host_reset_drives();
  EXPECT_FALSE(kesta::host_drive_exists(16)) << "Q names no directory";
  EXPECT_FALSE(kesta::host_drive_exists(DRIVE_D)) << "no longer named";
  EXPECT_FALSE(kesta::host_drive_exists(6)) << "G has no directory";
  EXPECT_TRUE(kesta::host_drive_exists(kesta_test::DRIVE_A)) << "lower-case letter";
  EXPECT_EQ(kesta::host_path_from("A:\\x"), e + "/x");
  EXPECT_EQ(kesta::host_path_from("C:\\x"), "/x") << "C stays the host root";
}

TEST_F(drive_test, root_of_the_host_is_the_empty_directory) {
  ASSERT_EQ(kesta::host_change_dir("\\"), 0);
  EXPECT_EQ(drive_dir(DRIVE_C), "");
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

}  // namespace

namespace {

// The working directory removed under the program: relative names are the
// kernel's to resolve from where the process still is (so they fail, or
// reach what ".." leads to), never the root's.
TEST_F(drive_test, a_lost_working_directory_never_makes_names_start_at_the_root) {
  // The order matters: the process has to be inside "sub" when the folder is removed.
  ASSERT_EQ(kesta::host_change_dir("sub"), 0);
  fs::remove(root_ / "work" / "sub");
  struct Row {
    const char* path;
    std::string host;
    const char* why;
  } rows[] = {
      {"out", "out", "a bare name goes to the kernel as it is"},
      {"a\\b", "a/b", "with host separators"},
      {"C:out", "out", "drive C named, still relative"},
      {"..\\x", "../x", "'..' is the kernel's to follow"},
      {"", ".", "the current directory itself"},
      {"\\etc\\x", "/etc/x", "a rooted name stays rooted"},
      {"D:file", (root_ / "d").string() + "/file", "another drive keeps its own directory"},
  };
  for (const Row& row : rows) EXPECT_EQ(kesta::host_path_from(row.path), row.host) << row.why;

  char buffer[64];
  // The path rows above can still be answered with relative names, but a directory report needs a
  // real name, so it fails.
  EXPECT_EQ(kesta::host_current_dir(DRIVE_C, buffer, sizeof buffer), -1) << "no directory to report";
  EXPECT_EQ(kesta::host_select_drive(DRIVE_C), 0) << "the current drive stays where it is";
  EXPECT_EQ(kesta::host_path_from("out"), "out") << "selecting it again did not go to the root";

  // A file made through a relative name lands where ".." leads, not at "/".
  const std::string name = kesta_test::unique_name("kesta_lost_cwd");
  // The process is still in the removed "sub", whose ".." is "work", so the kernel makes the file
  // there.
  int handle = kesta::host_open(("..\\" + name).c_str(), kesta::HOST_O_WRONLY | kesta::HOST_O_CREAT, kesta::HOST_S_IWRITE);
  ASSERT_GE(handle, 0);
  kesta::host_close(handle);
  EXPECT_TRUE(fs::exists(root_ / "work" / name));
  EXPECT_EQ(kesta::host_open(name.c_str(), kesta::HOST_O_WRONLY | kesta::HOST_O_CREAT, kesta::HOST_S_IWRITE), -1)
      << "nowhere to create a file in a removed directory";
  EXPECT_FALSE(fs::exists(fs::path("/") / name)) << "a file was made at the root";
  // Removes a file only if the check above found one; removing a missing file is no error.
  fs::remove(fs::path("/") / name);

  // Away on D and back: C's directory is lost, so C cannot be made current.
  ASSERT_EQ(kesta::host_select_drive(DRIVE_D), 0);
  EXPECT_EQ(kesta::host_select_drive(DRIVE_C), -1);
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_D);
  EXPECT_EQ(kesta::host_path_from("C:out"), "") << "no directory to put in front";

  // A rooted change finds a directory again.
  ASSERT_EQ(kesta::host_change_dir(("C:" + (root_ / "work").string()).c_str()), 0);
  ASSERT_EQ(kesta::host_select_drive(DRIVE_C), 0);
  EXPECT_EQ(fs::current_path(), root_ / "work");
}

}  // namespace
