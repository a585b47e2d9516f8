// The builder's writer: files replaced whole, and nothing left behind when
// one cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "build/db_source.h"
#include "build/file_replace.h"
#include "build/replace_marker.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace {

using namespace kesta_test;
using kesta::dbtool::built_file;
using kesta::dbtool::replace_files;
using kesta::dbtool::source_error;
namespace fs = std::filesystem;

int entries(const fs::path& dir) {
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++count;
  return count;
}

TEST(file_replace, files_are_replaced_whole_and_passwords_kept_from_others) {
  temp_dir dir;
  write_text(dir / "a.db", "old contents that are longer than the new");
  replace_files({{dir / "a.db", {'n', 'e', 'w'}}, {dir / "upasswd", {'p'}, true}});
  EXPECT_EQ(read_text(dir / "a.db"), "new");
  EXPECT_EQ(read_text(dir / "upasswd"), "p");
  auto perms = fs::status(dir / "upasswd").permissions();
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  EXPECT_EQ(entries(dir.path()), 2);   // no temporary file left
}

TEST(file_replace, a_file_that_cannot_be_written_leaves_the_old_ones_and_no_temporary_file) {
  temp_dir dir;
  write_text(dir / "a.db", "old");
  try {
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
  EXPECT_THROW(replace_files({{dir / "b.db", {'n'}}}), source_error);
  EXPECT_TRUE(fs::is_directory(dir / "b.db/inside"));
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
  EXPECT_EQ(entries(dir / "real"), 1);

  write_text(dir / "ro.db", "old");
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
  for (const char* device : {"null", "full"})
    if (std::system(("cp -a /dev/" + std::string(device) + " " + (dir / device).string() + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "no device copies here";
  replace_files({{dir / "null", {'n'}}});
  EXPECT_TRUE(fs::is_character_file(dir / "null"));
  try {
    replace_files({{dir / "full", {'n'}}});
    ADD_FAILURE() << "a full device took the file";
  } catch (const source_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "full").string() + ": No space left on device");
  }
  EXPECT_TRUE(fs::is_character_file(dir / "full"));
  EXPECT_EQ(entries(dir.path()), 2);
}

}  // namespace

namespace {

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A database and its companions change as one set: when a rename fails, the
// companions renamed before it get their old files back, and one that had
// no file before goes again.
TEST(file_replace, a_failed_rename_puts_the_old_companions_back) {
  struct failing_case {
    const char* folder;   // the file whose rename fails: a folder stands in its place
    std::vector<std::string> left;
  };
  const failing_case cases[] = {
      {"a.db", {"a.db", "upasswd"}},   // the database, renamed last
      {"upasswd", {"a.db", "upasswd"}},  // a companion, after field.idx was renamed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    temp_dir dir;
    write_text(dir / "a.db", "old db");
    write_text(dir / "upasswd", "old passwords");
    fs::remove(dir / c.folder);
    fs::create_directories(dir / c.folder / "inside");
    EXPECT_THROW(replace_files({{dir / "a.db", {'n', 'd'}}, {dir / "upasswd", {'n', 'p'}, true},
                                {dir / "field.idx", {'n', 'i'}}}),
                 source_error);
    if (fs::is_regular_file(dir / "a.db")) {
      EXPECT_EQ(read_text(dir / "a.db"), "old db");
    }
    if (fs::is_regular_file(dir / "upasswd")) {
      EXPECT_EQ(read_text(dir / "upasswd"), "old passwords");
    }
    EXPECT_FALSE(fs::exists(dir / "field.idx")) << "a companion that had no file keeps none";
    EXPECT_EQ(names_in(dir.path()), c.left) << "no hidden file stays";
  }
}

// The new files take the mode of the files they replace (and, where the
// system lets the writer, their owner and group); new files the writer's.
TEST(file_replace, a_replaced_file_keeps_its_mode_owner_and_group) {
  temp_dir dir;
  write_text(dir / "a.db", "old");
  write_text(dir / "upasswd", "old");
  fs::permissions(dir / "a.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::permissions(dir / "upasswd", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "a.db").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((dir / "upasswd").c_str(), 65534, 65534), 0);
  }
  replace_files({{dir / "a.db", {'n'}}, {dir / "upasswd", {'p'}, true}, {dir / "field.idx", {'i'}}});
  const fs::perms owner_group_read = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  EXPECT_EQ(fs::status(dir / "a.db").permissions(), owner_group_read);
  EXPECT_EQ(read_text(dir / "a.db"), "n");
  struct stat info{};
  // The passwords are the writer's own whatever was there: a file another
  // user made at the name, or left readable, shows them to nobody else.
  ASSERT_EQ(::stat((dir / "upasswd").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  ASSERT_EQ(::stat((dir / "a.db").c_str(), &info), 0);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  } else {
    EXPECT_EQ(info.st_uid, ::geteuid());
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.db", "field.idx", "upasswd"}));
}

// Hidden temporary files that no live program holds are a killed run's: the
// next run on the same file removes them. One a live writer holds stays, and
// so does any name the writer never makes.
TEST(file_replace, temporary_files_no_program_holds_are_removed_by_the_next_run) {
  temp_dir dir;
  write_text(dir / ".a.db.new-17", std::string(1000, 'x'));
  write_text(dir / ".upasswd.new-18", "p");
  write_text(dir / ".a.db.new-1x", "not a name of ours");
  write_text(dir / ".b.db.new-19", "another database's");
  int held = kesta::host_create_held((dir / ".a.db.new-20").c_str(), false);
  ASSERT_GE(held, 0);
  replace_files({{dir / "a.db", {'n'}}});
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{".a.db.new-1x", ".a.db.new-20", ".b.db.new-19", "a.db"}));
  kesta::host_close(held);
  replace_files({{dir / "a.db", {'m'}}});
  EXPECT_FALSE(fs::exists(dir / ".a.db.new-20")) << "let go when its writer ended";
}

}  // namespace

namespace {

// What a kill between the renames leaves, made by hand: the new upasswd in
// place, the old one under its second name, the database's temporary file
// still there. The next run puts the old companion back first.
TEST(file_replace, the_next_run_puts_back_what_a_killed_run_left) {
  temp_dir dir;
  write_text(dir / "a.db", "old db");
  write_text(dir / "upasswd", "new passwords");
  write_text(dir / ".upasswd.old-7", "old passwords");
  write_text(dir / ".a.db.new-8", "new db");
  write_text(dir / ".a.db.replacing",
             "kesta replacing 1\nupasswd .upasswd.new-7 .upasswd.old-7\ndatabase .a.db.new-8 -\nend\n");
  EXPECT_EQ(kesta::dbtool::mend_replaced_files((dir / "a.db").string()), "");
  EXPECT_EQ(read_text(dir / "upasswd"), "old passwords");
  EXPECT_EQ(read_text(dir / "a.db"), "old db");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.db", "upasswd"}));

  // Killed after the database's rename: the new set stands, the second name goes.
  write_text(dir / ".upasswd.old-9", "old passwords");
  write_text(dir / ".a.db.replacing",
             "kesta replacing 1\nupasswd .upasswd.new-9 .upasswd.old-9\ndatabase .a.db.new-10 -\nend\n");
  write_text(dir / "upasswd", "new passwords");
  EXPECT_EQ(kesta::dbtool::mend_replaced_files((dir / "a.db").string()), "");
  EXPECT_EQ(read_text(dir / "upasswd"), "new passwords");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.db", "upasswd"}));
}

// A marker names only the files of its own set, under the writer's own
// hidden names: one that names anything else is not followed, and nothing
// but the marker goes.
TEST(file_replace, a_marker_naming_other_files_is_not_followed) {
  temp_dir dir;
  fs::create_directory(dir / "db");
  write_text(dir / "db" / "a.db", "db");
  write_text(dir / "outside", "keep me");
  write_text(dir / "db" / ".upasswd.old-1", "planted");
  const char* planted[] = {
      "kesta replacing 1\nupasswd ../outside -\ndatabase .a.db.new-2 -\nend\n",
      "kesta replacing 1\n../outside .outside.new-1 -\ndatabase .a.db.new-2 -\nend\n",
      "kesta replacing 1\nupasswd .upasswd.new-1 .a.db.old-1\ndatabase .a.db.new-2 -\nend\n",
      "kesta replacing 1\ndatabase .a.db.new-2 .a.db.old-2\nend\n",
  };
  for (const char* text : planted) {
    SCOPED_TRACE(text);
    write_text(dir / "db" / ".a.db.new-2", "x");
    write_text(dir / "db" / ".a.db.replacing", text);
    EXPECT_EQ(kesta::dbtool::mend_replaced_files((dir / "db" / "a.db").string()), "");
    EXPECT_EQ(read_text(dir / "outside"), "keep me");
    EXPECT_EQ(read_text(dir / "db" / "a.db"), "db");
    EXPECT_EQ(read_text(dir / "db" / ".upasswd.old-1"), "planted") << "not a second name of this marker";
    EXPECT_FALSE(fs::exists(dir / "db" / ".a.db.replacing"));
  }
}

// A marker that a live writer holds is its run: nothing is mended, and a
// second writer or a check says another program is replacing the files.
TEST(file_replace, a_marker_a_live_program_holds_is_left_to_it) {
  temp_dir dir;
  write_text(dir / "a.db", "db");
  int held = kesta::host_create_held((dir / ".a.db.replacing").c_str(), false);
  ASSERT_GE(held, 0);
  EXPECT_EQ(kesta::dbtool::mend_replaced_files((dir / "a.db").string()), "another program is replacing it");
  try {
    replace_files({{dir / "a.db", {'n'}}, {dir / "upasswd", {'p'}}});
    ADD_FAILURE() << "replaced";
  } catch (const source_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "a.db").string() + ": another program is replacing it");
  }
  EXPECT_EQ(read_text(dir / "a.db"), "db");
  kesta::host_close(held);
}

}  // namespace
