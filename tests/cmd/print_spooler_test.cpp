/*
 * These tests run spool_file on paths of many shapes and check its result, the command line and
 * directory the interpreter was given, and that the caller's drives and directories come back.
 * spool_test extends the scratch drives by giving drive D a current directory of its own, so that
 * a spool which changes D and forgets it is noticed. The interpreter's record in shell_out() holds
 * three lines: its working directory, "-c" and the command line. The last test runs in a child
 * process, since it changes the start location that the whole process shares.
 */
#include "cmd/print_spooler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_fixture.h"
#include "core/locations.h"

namespace {

using kesta_test::child_test;
using kesta_test::DRIVE_C;
using kesta_test::DRIVE_D;
using kesta_test::DRIVE_E;
using kesta_test::drive_dir;
using kesta_test::read_lines;
using Lines = std::vector<std::string>;

class spool_test : public child_test {
 protected:
  void SetUp() override {
    child_test::SetUp();
    // Drive D has a directory of its own that printing must put back.
    ASSERT_EQ(kesta::host_select_drive(DRIVE_D), 0);
    // Without a drive in the path this acts on the current drive, so D has to be selected first; C
    // is selected again afterwards because the tests take it as the caller's drive.
    ASSERT_EQ(kesta::host_change_dir("\\OTHER"), 0);
    ASSERT_EQ(kesta::host_select_drive(DRIVE_C), 0);
  }

  // Compares all three drives, not just the current one: a spool may enter a directory on the
  // file's drive while the caller stands on another. E was never moved, so its directory must
  // still be the root, shown as an empty string.
  void expect_caller_in_place(const std::string& why) {
    EXPECT_EQ(kesta::host_current_drive(), DRIVE_C) << why;
    EXPECT_EQ(drive_dir(DRIVE_C), kesta_test::system_dir(root_ / "work")) << why;
    EXPECT_EQ(drive_dir(DRIVE_D), "OTHER") << why;
    EXPECT_EQ(drive_dir(DRIVE_E), "") << why;
  }
};

TEST_F(spool_test, prints_from_the_files_drive_and_directory) {
  // With "PRINT " before it and a blank after it, this name makes a line of 137 characters. The
  // directory can be entered, so spool_file still answers 1 although nothing runs; 0 is expected
  // only where the drive or directory fails.
  const std::string long_name(130, 'n');
  struct Row {
    std::string path;
    const char* spooler;
    const char* spooldev;
    int result;
    std::string child_dir;  // relative to the test folder; empty: nothing runs
    // A blank follows the file name even when no device is set, and a device word is followed by
    // one more.
    std::string line;
    const char* why;
  } rows[] = {
      {"D:\\DB\\fields.zet", nullptr, nullptr, 1, "d/DB", "PRINT fields.zet ", "drive and directory"},
      {"d:\\DB\\fields.zet", nullptr, nullptr, 1, "d/DB", "PRINT fields.zet ", "lower-case drive"},
      {"D:/DB/fields.zet", nullptr, nullptr, 1, "d/DB", "PRINT fields.zet ", "forward slashes"},
      {"D:DB\\fields.zet", nullptr, nullptr, 1, "d/OTHER/DB", "PRINT fields.zet ",
       "relative to drive D's own directory"},
      {"DB\\fields.zet", nullptr, nullptr, 1, "work/DB", "PRINT fields.zet ", "no drive"},
      {"fields.zet", nullptr, nullptr, 1, "work", "PRINT fields.zet ", "bare name"},
      {"E:fields.zet", nullptr, nullptr, 1, "e", "PRINT fields.zet ", "drive, bare name"},
      {"D:\\fields.zet", nullptr, nullptr, 1, "d/OTHER", "PRINT fields.zet ",
       "root file printed from the drive's current directory"},
      {"\\fields.zet", nullptr, nullptr, 1, "work", "PRINT fields.zet ",
       "root file without drive"},
      {"fields.zet", nullptr, "LPT2", 1, "work", "PRINT fields.zet LPT2 ", "device word"},
      {"D:\\DB\\fields.zet", "lp -o raw", "lp0", 1, "d/DB", "lp -o raw fields.zet lp0 ",
       "print command with options"},
      {"Q:\\DB\\fields.zet", nullptr, nullptr, 0, "", "", "unknown drive"},
      {"\xC4:\\DB\\fields.zet", nullptr, nullptr, 0, "", "", "top-bit byte is no drive letter"},
      {"D:\\missing\\fields.zet", nullptr, nullptr, 0, "", "", "directory cannot be entered"},
      {"missing\\fields.zet", nullptr, nullptr, 0, "", "", "relative directory missing"},
      {"D:\\DB\\" + long_name, nullptr, nullptr, 1, "", "", "line too long for the runner"},
  };
  for (const Row& row : rows) {
    // Without this, a row that expects nothing to run would find the record of the row before it.
    clear_outputs();
    env_.set("SPOOLER", row.spooler);
    env_.set("SPOOLDEV", row.spooldev);
    EXPECT_EQ(kesta::spool_file(row.path.c_str()), row.result) << row.why;
    if (row.child_dir.empty()) {
      EXPECT_FALSE(std::filesystem::exists(shell_out())) << row.why;
    } else {
      EXPECT_EQ(read_lines(shell_out()), (Lines{(root_ / row.child_dir).string(), "-c", row.line}))
          << row.why;
    }
    // Checked after the failing rows too: a refused drive or directory must leave the caller where
    // it was. Drives are not reset between rows, so a move left behind would also upset the rows
    // that follow.
    expect_caller_in_place(row.why);
  }
}

TEST_F(spool_test, caller_on_another_drive_is_put_back) {
  // Neither the drive left nor the drive entered is C here, so a spool that simply went back to C
  // would fail.
  ASSERT_EQ(kesta::host_select_drive(DRIVE_E), 0);
  EXPECT_EQ(kesta::spool_file("D:\\DB\\fields.zet"), 1);
  EXPECT_EQ(read_lines(shell_out()).front(), (root_ / "d" / "DB").string());
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_E);
  EXPECT_EQ(drive_dir(DRIVE_D), "OTHER");
}

// Directories longer than the system's 128-byte record are ordinary on
// Linux: the caller's, and the file drive's own, are put back whole.
TEST_F(spool_test, long_directories_are_put_back) {
  // Names of 19 letters joined by slashes give lengths 19, 39, 59 and so on; 199 is still below
  // 200, so the loop ends at 219.
  std::string deep;
  while (deep.size() < 200) deep += (deep.empty() ? "" : "/") + std::string(19, 'x');
  std::string system_deep = deep;
  for (char& c : system_deep)
    if (c == '/') c = '\\';
  std::filesystem::create_directories(root_ / "work" / deep / "DB");
  std::filesystem::create_directories(root_ / "d" / deep / "DB");
  ASSERT_EQ(kesta::host_change_dir(system_deep.c_str()), 0);
  // Sets D's own directory while C stays the current drive.
  ASSERT_EQ(kesta::host_change_dir(("D:\\" + system_deep).c_str()), 0);
  const std::string caller = drive_dir(DRIVE_C);
  // Guards the premise: a shortened directory here would make the later comparisons pass without
  // testing a long one.
  ASSERT_GT(caller.size(), 200u);

  EXPECT_EQ(kesta::spool_file("DB\\fields.zet"), 1);
  EXPECT_EQ(read_lines(shell_out()).front(), (root_ / "work" / deep / "DB").string());
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_C);
  EXPECT_EQ(drive_dir(DRIVE_C), caller) << "left in the directory it entered";
  // Asks the process itself, since the drive's record could be right while the real working
  // directory is not.
  EXPECT_EQ(std::filesystem::current_path(), root_ / "work" / deep);

  clear_outputs();
  EXPECT_EQ(kesta::spool_file("D:DB\\fields.zet"), 1);
  EXPECT_EQ(read_lines(shell_out()).front(), (root_ / "d" / deep / "DB").string());
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_C);
  EXPECT_EQ(drive_dir(DRIVE_C), caller);
  EXPECT_EQ(drive_dir(DRIVE_D), system_deep);
}

TEST_F(spool_test, callers_path_is_not_changed) {
  // A writable array, so that cutting the path in place would show as changed text in the
  // comparison below.
  char path[] = "D:\\DB\\fields.zet";
  EXPECT_EQ(kesta::spool_file(path), 1);
  EXPECT_STREQ(path, "D:\\DB\\fields.zet");
}

// The first spool of a run, before any change of directory, records the
// start location that the exit puts back.
TEST_F(spool_test, first_spool_fills_the_start_location) {
  // The child's exit code carries the verdict, and the cleared start_dir stays in the child. The
  // recorded directory begins with a backslash, which system_dir leaves out, so one is added
  // before comparing.
  EXPECT_EXIT(
      {
        kesta::start_dir.saved = false;
        kesta::spool_file("D:\\DB\\fields.zet");
        bool ok = kesta::start_dir.saved && kesta::start_dir.location.drive == DRIVE_C &&
                  std::string(kesta::start_dir.location.directory) ==
                      "\\" + kesta_test::system_dir(root_ / "work");
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
