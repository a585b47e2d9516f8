// The builder's writer: files replaced whole, and nothing left behind when
// one cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "build/db_source.h"
#include "build/file_replace.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace {

using namespace kesta_test;
using kesta::dbtool::built_file;
using kesta::dbtool::replace_files;
using kesta::dbtool::source_error;
namespace fs = std::filesystem;

// Counts the names directly in dir, not what lies inside its subfolders, so a temporary file left
// beside a target shows up as one more than the test put there.
int entries(const fs::path& dir) {
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++count;
  return count;
}

TEST(file_replace, files_are_replaced_whole_and_passwords_kept_from_others) {
  temp_dir dir;
  // The old text is the longer one, so writing over it without cutting it off would leave a tail
  // after "new".
  write_text(dir / "a.db", "old contents that are longer than the new");
  replace_files({{dir / "a.db", {'n', 'e', 'w'}}, {dir / "upasswd", {'p'}, true}});
  EXPECT_EQ(read_text(dir / "a.db"), "new");
  EXPECT_EQ(read_text(dir / "upasswd"), "p");
  auto perms = fs::status(dir / "upasswd").permissions();
  // The mask drops the owner's bits: mode 0600 gives none here, while 0640 would leave group_read
  // and fail.
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  EXPECT_EQ(entries(dir.path()), 2);   // no temporary file left
}

TEST(file_replace, a_file_that_cannot_be_written_leaves_the_old_ones_and_no_temporary_file) {
  temp_dir dir;
  write_text(dir / "a.db", "old");
  try {
    // The good target comes first, so a.db keeps "old" only if no file is replaced before every
    // one has been written.
    replace_files({{dir / "a.db", {'n'}}, {dir / "missing/upasswd", {'p'}}});
    ADD_FAILURE() << "accepted";
  } catch (const source_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot write " + (dir / "missing/upasswd").string() + ": No such file or directory");
  }
  EXPECT_EQ(read_text(dir / "a.db"), "old");
  EXPECT_EQ(entries(dir.path()), 1);

  // The rename over a folder fails; its temporary file goes.
  fs::create_directories(dir / "b.db/inside");
  // A file cannot be renamed over a folder, so this failure comes after the new contents are
  // written, later than the one above.
  EXPECT_THROW(replace_files({{dir / "b.db", {'n'}}}), source_error);
  EXPECT_TRUE(fs::is_directory(dir / "b.db/inside"));
  // The two are a.db and b.db; inside is one level down and not counted.
  EXPECT_EQ(entries(dir.path()), 2);
}

}  // namespace

namespace {

TEST(file_replace, a_symbolic_link_keeps_pointing_at_the_replaced_file_and_read_only_files_stay) {
  temp_dir dir;
  fs::create_directory(dir / "real");
  write_text(dir / "real/a.db", "old");
  fs::create_symlink(dir / "real/a.db", dir / "a.db");
  replace_files({{dir / "a.db", {'n', 'e', 'w'}}});
  EXPECT_TRUE(fs::is_symlink(dir / "a.db"));
  EXPECT_EQ(read_text(dir / "real/a.db"), "new");
  // Looks in the folder of the real file, where a temporary file made next to the link's target
  // would remain.
  EXPECT_EQ(entries(dir / "real"), 1);

  write_text(dir / "ro.db", "old");
  // A rename needs write permission on the folder, not on the file it replaces, so these cleared
  // bits stop nothing unless the writer checks them itself.
  fs::permissions(dir / "ro.db", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    replace_files({{dir / "ro.db", {'n'}}});
    ADD_FAILURE() << "accepted";
  } catch (const source_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "ro.db").string() + ": the file is read-only");
  }
  EXPECT_EQ(read_text(dir / "ro.db"), "old");
}

}  // namespace

namespace {

// A device cannot be replaced: it is written as it stands and kept, full or
// not. Copies of /dev/null and /dev/full stand in, where one may make them.
TEST(file_replace, a_device_is_written_in_place_and_never_replaced) {
  temp_dir dir;
  // cp -a copies the device node instead of reading from it, which usually takes root; without
  // that right the test is skipped.
  for (const char* device : {"null", "full"})
    if (std::system(("cp -a /dev/" + std::string(device) + " " + (dir / device).string() + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "no device copies here";
  replace_files({{dir / "null", {'n'}}});
  // The null device discards what it is given, so only the file's kind can show that no regular
  // file took its place.
  EXPECT_TRUE(fs::is_character_file(dir / "null"));
  try {
    // Writes to this device fail with ENOSPC, whose system text ends the message expected below.
    replace_files({{dir / "full", {'n'}}});
    ADD_FAILURE() << "a full device took the file";
  } catch (const source_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "full").string() + ": No space left on device");
  }
  EXPECT_TRUE(fs::is_character_file(dir / "full"));
  EXPECT_EQ(entries(dir.path()), 2);
}

}  // namespace
