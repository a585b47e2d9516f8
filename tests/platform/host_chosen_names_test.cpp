// The names the system chooses: found without regard to case when the exact
// one is missing, and never written through another user's link or opened
// as a FIFO.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host_chosen_names.h"
#include "platform/host_handles.h"
#include "support/file_contents.h"
#include "support/foreign_files.h"
#include "support/scratch.h"

namespace kesta_test {
namespace {

using kesta::host_find_chosen;

// One folder serves all the rows, so each row empties it before it plants its own files. The
// bare-name check after the loop starts from what the last row leaves there, ERRLOG and ErrLog, so
// that row has to stay last.
TEST(host_chosen_names, the_exact_name_first_then_the_one_that_differs_in_case) {
  temp_dir dir;
  const std::string folder = dir.path().string() + "/";
  struct row {
    const char* why;
    std::vector<const char*> present;
    const char* asked;
    const char* found;   // "" ambiguous
  } rows[] = {
      {"exact", {"upasswd", "UPASSWD"}, "upasswd", "upasswd"},
      {"capitals from a DOS disk", {"FILE.DB"}, "file.db", "FILE.DB"},
      {"mixed", {"Field.Idx"}, "field.idx", "Field.Idx"},
      {"none: the name as asked, to be created", {"other"}, "errlog", "errlog"},
      {"two that differ only in case", {"ERRLOG", "ErrLog"}, "errlog", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    for (const char* name : r.present) write_text(dir / name, name);
    // Cleared so that the value checked below can only come from the lookup.
    errno = 0;
    std::string found = host_find_chosen(folder + r.asked);
    if (*r.found == '\0') {
      EXPECT_EQ(found, "");
      EXPECT_EQ(errno, kesta::HOST_CHOSEN_AMBIGUOUS);
      // The text is asked for with the errno value alone, yet it has to name both paths, so they
      // come from what the lookup before it left behind. ERRLOG is expected first, although a
      // directory listing promises no order.
      EXPECT_EQ(kesta::host_chosen_refusal_text(errno),
                "two files differ from the name only in case: " + folder + "ERRLOG and " + folder + "ErrLog");
      // Opening an ambiguous name fails as well, even for reading, rather than picking one of the
      // two.
      EXPECT_EQ(kesta::host_open_chosen_native((folder + r.asked).c_str(), kesta::HOST_O_RDONLY, 0), -1);
      continue;
    }
    EXPECT_EQ(found, folder + r.found);
  }
  // A bare name is looked for in the current folder.
  fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is put back before dir goes away. With
  // ERRLOG removed one candidate is left, and the answer comes back bare, without a folder in
  // front.
  fs::current_path(dir.path());
  fs::remove(dir / "ERRLOG");
  EXPECT_EQ(host_find_chosen("errlog"), "ErrLog");
  fs::current_path(before);
}

TEST(host_chosen_names, another_users_link_and_a_fifo_are_refused_the_users_own_link_followed) {
  temp_dir dir;
  write_text(dir / "target", "kept");
  plant_foreign_link(dir / "foreign", dir / "target");
  // An open with HOST_O_CREAT that followed this link would create "nowhere"; the last checks see
  // that it did not.
  plant_foreign_link(dir / "dangling", dir / "nowhere");
  plant_foreign_fifo(dir / "fifo");
  fs::create_symlink(dir / "target", dir / "own");
  // The user's own link is followed, but what it leads to is judged too, hence NOT_PLAIN.
  fs::create_symlink(dir / "fifo", dir / "own_to_fifo");
  struct row {
    const char* name;
    int refusal;
  } rows[] = {
      {"foreign", kesta::HOST_CHOSEN_FOREIGN_LINK},
      {"dangling", kesta::HOST_CHOSEN_FOREIGN_LINK},
      {"fifo", kesta::HOST_CHOSEN_NOT_PLAIN},
      {"own_to_fifo", kesta::HOST_CHOSEN_NOT_PLAIN},
      {"own", 0},
      {"target", 0},
      {"missing", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string path = (dir / r.name).string();
    EXPECT_EQ(kesta::host_chosen_refusal(path), r.refusal);
    errno = 0;
    // A plain open of a FIFO for writing waits until a reader comes, so the refusal has to come
    // without such a wait or the test would hang.
    int handle = kesta::host_open_chosen_native(path.c_str(), kesta::HOST_O_WRONLY | kesta::HOST_O_CREAT |
                                                                  kesta::HOST_O_TRUNC | kesta::HOST_O_BINARY,
                                                kesta::HOST_S_IWRITE);
    if (r.refusal != 0) {
      EXPECT_EQ(handle, -1);
      EXPECT_EQ(errno, r.refusal);
      continue;
    }
    ASSERT_GE(handle, 0) << kesta::host_chosen_refusal_text(errno);
    EXPECT_EQ(kesta::host_write(handle, "new", 3), 3);
    kesta::host_close(handle);
  }
  // The rows "own" and "target" both write here. HOST_O_TRUNC drops "kept" first; without it the
  // three new bytes would leave "newt".
  EXPECT_EQ(read_text(dir / "target"), "new");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(kesta::host_chosen_refusal_text(kesta::HOST_CHOSEN_FOREIGN_LINK),
            "it is a symbolic link that another user owns, not followed");
}

}  // namespace
}  // namespace kesta_test
