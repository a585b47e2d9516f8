/*
 * Checks drive selection, directory changes and saved locations against the host's real current
 * directory. The cases begin on drive C in work(), and folders under root_ stand for the other
 * drives, so a drive and backslash path can be compared with fs::current_path(). A dir_save filled
 * by save_dir goes back to restore_dir after moves elsewhere. The later cases also read
 * kesta::start_dir, a shared record filled by the first change_dir and kept by the following ones.
 */
#include "core/locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core_fixture.h"
#include "platform/host_paths.h"

namespace {

using kesta_test::core_test;
using kesta_test::DRIVE_C;
using kesta_test::DRIVE_D;
namespace fs = std::filesystem;

using location_test = core_test;

// Drive C spans the whole host tree, so /tmp/w is expected there as \tmp\w: relative_path() drops
// the leading slash and the backslash put in front replaces it.
std::string system_dir(const fs::path& host) {
  std::string text = "\\" + host.relative_path().string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The rows depend on their order. A letter without a drive answers with the current one, so 'q'
// gives 'c', but '@' and '{' give 'e' because the row before them moved to E. They are the
// characters just before 'A' and just after 'z'.
TEST_F(location_test, select_drive_answers_with_the_drive_now_current) {
  struct Row {
    int letter;
    int answer;
    const char* why;
  } rows[] = {
      {'D', 'd', "upper case"},   {'c', 'c', "lower case"},       {'C', 'c', "same drive"},
      {'q', 'c', "missing drive"}, {'e', 'e', "the second drive"}, {'@', 'e', "not a letter"},
      {'{', 'e', "past z"},
  };
  for (const Row& row : rows) EXPECT_EQ(kesta::select_drive(row.letter), row.answer) << row.why;
}

TEST_F(location_test, save_and_restore_on_two_drives) {
  kesta::dir_save at_work{};
  kesta::save_dir(&at_work);
  EXPECT_EQ(at_work.drive, DRIVE_C);
  EXPECT_STREQ(at_work.directory, system_dir(work()).c_str());

  ASSERT_EQ(kesta::select_drive('d'), 'd');
  kesta::dir_save at_root{};
  kesta::save_dir(&at_root);
  EXPECT_EQ(at_root.drive, DRIVE_D);
  EXPECT_STREQ(at_root.directory, "\\") << "the root is a lone backslash";
  ASSERT_EQ(kesta::change_dir("DB"), 0);
  kesta::dir_save at_db{};
  kesta::save_dir(&at_db);
  EXPECT_STREQ(at_db.directory, "\\DB");

  // D was left in \DB, so restoring at_root must change the directory as well as select the drive.
  kesta::restore_dir(&at_work);
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_C);
  EXPECT_EQ(fs::current_path(), work());
  kesta::restore_dir(&at_root);
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_D);
  EXPECT_EQ(fs::current_path(), root_ / "d");
  kesta::restore_dir(&at_db);
  EXPECT_EQ(fs::current_path(), root_ / "d" / "DB");
}

TEST_F(location_test, restore_of_a_vanished_directory_only_selects_the_drive) {
  fs::create_directory(root_ / "d" / "gone");
  ASSERT_EQ(kesta::select_drive('D'), 'd');
  ASSERT_EQ(kesta::change_dir("gone"), 0);
  kesta::dir_save gone{};
  kesta::save_dir(&gone);
  // D is left in \DB, not in its root, so the last check shows that the drive keeps its own
  // current directory when the saved one is gone.
  ASSERT_EQ(kesta::change_dir("\\DB"), 0);
  fs::remove(root_ / "d" / "gone");
  ASSERT_EQ(kesta::select_drive('C'), 'c');
  kesta::restore_dir(&gone);
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_D);
  EXPECT_EQ(fs::current_path(), root_ / "d" / "DB");
}

TEST_F(location_test, start_location_is_saved_by_the_first_change_only) {
  fs::create_directory(work() / "sub");
  EXPECT_FALSE(kesta::start_dir.saved);
  EXPECT_EQ(kesta::change_dir("missing"), -1);
  ASSERT_TRUE(kesta::start_dir.saved) << "saved even though the change failed";
  EXPECT_EQ(kesta::start_dir.location.drive, DRIVE_C);
  EXPECT_STREQ(kesta::start_dir.location.directory, system_dir(work()).c_str());
  ASSERT_EQ(kesta::change_dir("sub"), 0);
  EXPECT_EQ(fs::current_path(), work() / "sub");
  ASSERT_EQ(kesta::change_dir("\\"), 0);
  EXPECT_STREQ(kesta::start_dir.location.directory, system_dir(work()).c_str());
}

// Drive A is number 0: the flag, not the number, says a location is held.
TEST_F(location_test, start_on_drive_a_is_kept) {
  fs::create_directory(root_ / "a");
  fs::create_directory(root_ / "a" / "X");
  env_.set("KESTA_DRIVES", "A=" + (root_ / "a").string());
  // The new KESTA_DRIVES value has to be set before this reset, or drive A could not be selected.
  kesta::host_reset_drives();
  ASSERT_EQ(kesta::select_drive('a'), 'a');
  ASSERT_EQ(kesta::change_dir("X"), 0);
  // This change starts from \X. If drive 0 were taken as "nothing saved", it would overwrite the
  // record with \X.
  ASSERT_EQ(kesta::change_dir("\\"), 0);
  EXPECT_TRUE(kesta::start_dir.saved);
  EXPECT_EQ(kesta::start_dir.location.drive, 0);
  EXPECT_STREQ(kesta::start_dir.location.directory, "\\");
  kesta::restore_dir(&kesta::start_dir.location);
  EXPECT_EQ(fs::current_path(), root_ / "a");
}

// A directory too long for the record is not kept cut short there; the
// saved location holds it whole all the same and goes back to it.
TEST_F(location_test, directory_too_long_for_the_record_is_still_put_back) {
  fs::path deep = root_ / "d";
  std::string system;
  // Each level adds 21 characters, so the loop stops after seven, at 147.
  while (system.size() < 130) {
    deep /= "segment_of_twenty_xx";
    system += "\\segment_of_twenty_xx";
    fs::create_directory(deep);
  }
  ASSERT_EQ(kesta::select_drive('d'), 'd');
  ASSERT_EQ(kesta::change_dir(system.c_str()), 0);
  kesta::dir_save save{};
  kesta::save_dir(&save);
  EXPECT_EQ(save.drive, DRIVE_D);
  EXPECT_STREQ(save.directory, "");
  ASSERT_EQ(kesta::change_dir("\\DB"), 0);
  ASSERT_EQ(kesta::select_drive('c'), 'c');
  // The record's text is empty and D now stands in \DB, so neither of them could lead back to
  // deep.
  kesta::restore_dir(&save);
  EXPECT_EQ(kesta::host_current_drive(), DRIVE_D);
  EXPECT_EQ(fs::current_path(), deep);
}

}  // namespace
