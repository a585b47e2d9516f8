/*
 * Exercises the table of registered handles and streams through real files, checking what an open
 * gives, what a close releases and what a refused open leaves untouched. Files are opened through
 * the registry, while the host_ calls go round it and serve as the independent check. The fixture
 * makes the work folder current, so bare names land there, and its TearDown calls close_all, which
 * also clears up after an assertion that ends a test early. Several tests count on the host
 * handing out the lowest free number, so the order of opens and closes in them matters.
 */
#include "core/search_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace {

using kesta_test::core_test;
using kesta_test::read_text;
using kesta_test::write_text;
namespace fs = std::filesystem;

using registry_test = core_test;

// Each mode on an existing file holding "old" and on a missing one: what
// the open gives, and what the file holds after writing "new\n" and
// reading back from the start.
TEST_F(registry_test, stream_modes_by_their_letters) {
  // The two opens columns say whether the mode succeeds on a present and on a missing file;
  // can_read says whether a line can be read back through the same stream.
  struct Row {
    const char* mode;
    bool existing_opens;
    bool missing_opens;
    const char* after;  // existing file after the write
    bool can_read;
  } rows[] = {
      {"r", true, false, "old\r\n", true},
      {"rt", true, false, "old\r\n", true},
      {"r+", true, false, "new\r\n", true},  // overwrites from the start
      {"w", true, true, "new\r\n", false},
      {"w+", true, true, "new\r\n", true},
      {"a", true, true, "old\r\nnew\r\n", false},
      {"a+", true, true, "old\r\nnew\r\n", true},
      {"+r", true, false, "new\r\n", true},  // letters, not positions
  };
  for (const Row& row : rows) {
    for (bool existing : {true, false}) {
      // Each round starts without the file, because the round before may have left or created one
      // and the missing case would then not be tested.
      fs::remove(work() / "f");
      if (existing) write_text(work() / "f", "old\r\n");
      std::FILE* stream = kesta::fopen_registered("f", row.mode, kesta::OPEN_TEXT);
      ASSERT_EQ(stream != nullptr, existing ? row.existing_opens : row.missing_opens) << row.mode << existing;
      if (stream == nullptr) {
        EXPECT_EQ(fs::exists(work() / "f"), existing) << row.mode << " created nothing";
        continue;
      }
      std::fputs("new\n", stream);
      // A stream opened for both directions needs a flush or a reposition between writing and
      // reading. The rewind also clears the error flag that the refused write leaves in the
      // read-only modes.
      std::fflush(stream);
      std::rewind(stream);
      char line[16] = "";
      bool read = std::fgets(line, sizeof line, stream) != nullptr;
      EXPECT_EQ(read, row.can_read) << row.mode;
      // The first line is the first three letters of the expected content plus LF. For "a+" on an
      // existing file, "old\r\nnew\r\n" gives "old\n", since the append went behind it; for "w+"
      // it is "new\n".
      const std::string first = existing ? std::string(row.after).substr(0, 3) + "\n" : "new\n";
      if (read) {
        EXPECT_EQ(std::string(line), first) << row.mode << ": CR LF comes back as LF";
      }
      EXPECT_EQ(kesta::close_stream(stream), 0);
      if (existing) {
        EXPECT_EQ(read_text(work() / "f"), row.after) << row.mode;
      }
    }
  }
}

// The content check at the end matters most for "w": the refusal has to come before the file is
// cut.
TEST_F(registry_test, read_only_file_is_neither_appended_nor_cut) {
  write_text(work() / "ro", "keep\r\n");
  kesta::host_set_read_only("ro", true);
  for (const char* mode : {"a", "a+", "w", "r+"})
    EXPECT_EQ(kesta::fopen_registered("ro", mode, kesta::OPEN_TEXT), nullptr) << mode;
  EXPECT_EQ(read_text(work() / "ro"), "keep\r\n");
}

TEST_F(registry_test, flags_choose_the_mode) {
  write_text(work() / "f", "x");
  struct Row {
    // Flags of 0 open as text, so binary mode has to be asked for.
    int flags;
    bool binary;
  } rows[] = {{0, false}, {kesta::OPEN_TEXT, false}, {kesta::OPEN_BINARY, true}, {3, true}};
  for (const Row& row : rows) {
    int handle = kesta::open_registered("f", kesta::HOST_O_RDONLY, row.flags);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(kesta::handle_registered(handle));
    EXPECT_EQ(kesta::host_is_binary(handle), row.binary) << row.flags;
    EXPECT_EQ(kesta::close_handle(handle), 0);
    EXPECT_FALSE(kesta::handle_registered(handle));
  }
}

TEST_F(registry_test, open_creates_with_the_permission_given) {
  // The handle is open for writing although the new file is created read-only; the permission
  // shows in the access check made by name after the close.
  int handle = kesta::open_registered("made", kesta::HOST_O_WRONLY | kesta::HOST_O_CREAT, kesta::OPEN_BINARY,
                                      kesta::HOST_S_IREAD);
  ASSERT_GE(handle, 0);
  kesta::close_handle(handle);
  EXPECT_EQ(kesta::host_access("made", kesta::HOST_W_OK), -1);
  std::FILE* stream = kesta::fopen_registered("made2", "w", kesta::OPEN_BINARY);
  ASSERT_NE(stream, nullptr);
  kesta::close_stream(stream);
  EXPECT_EQ(kesta::host_access("made2", kesta::HOST_W_OK), 0) << "a stream's new file is writable";
}

// After close_stream the slot is empty; a new, unregistered handle with the
// same number is left alone by close_all.
TEST_F(registry_test, closed_slots_stay_out_of_close_all) {
  write_text(work() / "f", "abc");
  std::FILE* stream = kesta::fopen_registered("f", "r", kesta::OPEN_BINARY);
  ASSERT_NE(stream, nullptr);
  // The number is fetched while the stream is open, since the stream may not be used after
  // close_stream.
  int handle = kesta::host_stream_handle(stream);
  ASSERT_TRUE(kesta::handle_registered(handle));
  EXPECT_EQ(kesta::close_stream(stream), 0);
  EXPECT_FALSE(kesta::handle_registered(handle));
  // Closing an emptied slot answers -1, so a repeated close is reported.
  EXPECT_EQ(kesta::close_handle(handle), -1);

  int bare = kesta::host_open("f", kesta::HOST_O_RDONLY | kesta::HOST_O_BINARY, 0);
  ASSERT_EQ(bare, handle) << "lowest free number";
  kesta::close_all();
  char c;
  EXPECT_EQ(kesta::host_read(bare, &c, 1), 1);
  // The registry never knew this handle, so the fixture's close_all would not close it either.
  kesta::host_close(bare);
}

TEST_F(registry_test, close_all_flushes_streams_and_empties_every_slot) {
  std::FILE* one = kesta::fopen_registered("one", "w", kesta::OPEN_TEXT);
  std::FILE* two = kesta::fopen_registered("two", "w", kesta::OPEN_BINARY);
  int bare = kesta::open_registered("three", kesta::HOST_O_WRONLY | kesta::HOST_O_CREAT, 0, kesta::HOST_S_IWRITE);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_GE(bare, 0);
  // Both texts are short and not flushed here, so the content found afterwards shows that
  // close_all wrote out the buffers. The text stream turns each LF into CR LF, the binary one does
  // not.
  std::fputs("a\nb\n", one);
  std::fputs("a\nb\n", two);
  kesta::close_all();
  EXPECT_EQ(read_text(work() / "one"), "a\r\nb\r\n");
  EXPECT_EQ(read_text(work() / "two"), "a\nb\n");
  for (int handle = 0; handle < kesta::HANDLE_SLOTS; ++handle) EXPECT_FALSE(kesta::handle_registered(handle));
  // Nothing has been opened since close_all, so the number is still free and the write must fail.
  EXPECT_EQ(kesta::host_write(bare, "x", 1), -1) << "the bare handle was closed too";
}

TEST_F(registry_test, streams_need_a_registered_handle_of_their_own) {
  write_text(work() / "f", "x");
  int bare = kesta::host_open("f", kesta::HOST_O_RDONLY, 0);
  EXPECT_EQ(kesta::fdopen_registered(bare, "r", 0), nullptr) << "not registered";
  kesta::host_close(bare);
  int handle = kesta::open_registered("f", kesta::HOST_O_RDONLY, 0);
  std::FILE* first = kesta::fdopen_registered(handle, "r", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(kesta::fdopen_registered(handle, "r", 0), nullptr) << "one stream per handle";
  // The stream belongs to the handle's slot and goes with it, so first must not be used or closed
  // after this.
  EXPECT_EQ(kesta::close_handle(handle), 0) << "closes the stream with its handle";
  EXPECT_FALSE(kesta::handle_registered(handle));
  // Numbers outside the table get -1; 20 is the first one past its end.
  for (int number : {-1, 20, 1000}) EXPECT_EQ(kesta::close_handle(number), -1) << number;
  EXPECT_EQ(kesta::close_stream(nullptr), -1);
}

// A stream closed with fclose alone does not bring the exit down, and the
// file that took its number meanwhile stays open.
TEST_F(registry_test, stream_closed_behind_the_registrys_back) {
  write_text(work() / "f", "abc");
  std::FILE* stream = kesta::fopen_registered("f", "r", kesta::OPEN_BINARY);
  ASSERT_NE(stream, nullptr);
  int handle = kesta::host_stream_handle(stream);
  std::fclose(stream);
  int bare = kesta::host_open("f", kesta::HOST_O_RDONLY | kesta::HOST_O_BINARY, 0);
  ASSERT_EQ(bare, handle);
  // Plain fclose tells the registry nothing, so the slot still claims a number that now belongs to
  // another file. close_all has to empty the slot without closing that file.
  EXPECT_TRUE(kesta::handle_registered(handle));
  kesta::close_all();
  EXPECT_FALSE(kesta::handle_registered(handle));
  char c;
  EXPECT_EQ(kesta::host_read(bare, &c, 1), 1);
  kesta::host_close(bare);
}

// When every handle below 20 is taken, an open is refused and its handle
// given back, so the table never loses sight of a file.
TEST_F(registry_test, handle_past_the_table_is_refused) {
  write_text(work() / "f", "x");
  std::vector<int> taken;
  for (;;) {
    int handle = kesta::host_open("f", kesta::HOST_O_RDONLY, 0);
    ASSERT_GE(handle, 0);
    // With the lowest free number given each time, the first one past the table proves that every
    // number below it is in use. If 0 to 2 were open before, taken holds 3 to 19. The extra handle
    // is closed so that its number is the next to be given out.
    if (handle >= kesta::HANDLE_SLOTS) {
      kesta::host_close(handle);
      break;
    }
    taken.push_back(handle);
  }
  // Cleared first, so that EMFILE can only come from the open below.
  errno = 0;
  EXPECT_EQ(kesta::open_registered("f", kesta::HOST_O_RDONLY, 0), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(kesta::path_fopen("$DBPATH:", "f", "r", 0), nullptr);
  for (const char* mode : {"a", "w", "w+"})
    EXPECT_EQ(kesta::fopen_registered("f", mode, 0), nullptr) << mode;
  EXPECT_EQ(read_text(work() / "f"), "x") << "a refused open cuts nothing";
  // Nor does it create a missing file: the slot is looked for first.
  for (const char* mode : {"a", "w", "a+"})
    EXPECT_EQ(kesta::fopen_registered("new", mode, 0), nullptr) << mode;
  EXPECT_EQ(kesta::open_registered("new", kesta::HOST_O_RDWR | kesta::HOST_O_CREAT, 0,
                                   kesta::HOST_S_IWRITE),
            -1);
  EXPECT_FALSE(fs::exists(work() / "new")) << "a refused open creates nothing";
  // Any handle leaked by the refused opens above would hold number 20, and this open would get 21
  // or more.
  int next = kesta::host_open("f", kesta::HOST_O_RDONLY, 0);
  EXPECT_EQ(next, kesta::HANDLE_SLOTS) << "the refused handle was closed";
  kesta::host_close(next);
  // These were opened round the registry, so close_all would leave them open and later tests in
  // the same process would find no free slot.
  for (int handle : taken) kesta::host_close(handle);
}

TEST_F(registry_test, search_takes_the_first_candidate_that_opens) {
  // Each file's content names the folder it lies in, so the line read tells which candidate was
  // opened.
  write_text(db() / "both", "db\n");
  write_text(work() / "both", "work\n");
  write_text(work() / "here", "work\n");
  write_text(db() / "locked", "db\n");
  write_text(work() / "locked", "work\n");
  kesta::host_set_read_only((db() / "locked").c_str(), true);
  // Gives the first line and closes the stream, or "none" when the search opened nothing.
  auto first_line = [](std::FILE* stream) {
    char line[16] = "";
    if (stream == nullptr || std::fgets(line, sizeof line, stream) == nullptr) return std::string("none");
    kesta::close_stream(stream);
    return std::string(line);
  };
  EXPECT_EQ(first_line(kesta::path_fopen("$DBPATH:", "both", "r", 0)), "db\n");
  // The file is missing from the database folder, so the search goes on to the current one.
  EXPECT_EQ(first_line(kesta::path_fopen("$DBPATH:", "here", "r", 0)), "work\n");
  EXPECT_EQ(first_line(kesta::path_fopen("$DBPATH:", "locked", "r+", 0)), "work\n") << "read-only skipped";
  EXPECT_EQ(first_line(kesta::path_fopen("$DBPATH:", "missing", "r", 0)), "none");

  // The handle search follows the same rule: the read-only copy in the database folder cannot be
  // opened for reading and writing, so the one in the work folder is taken.
  int handle = kesta::path_open("$DBPATH:", "locked", kesta::HOST_O_RDWR, kesta::OPEN_BINARY);
  ASSERT_GE(handle, 0);
  // Four bytes are read into five, and the zero left in the last one ends the string for the
  // comparison.
  char bytes[5] = "";
  EXPECT_EQ(kesta::host_read(handle, bytes, 4), 4);
  EXPECT_STREQ(bytes, "work");
  kesta::close_handle(handle);
  EXPECT_EQ(kesta::path_open("$DBPATH:", "missing", kesta::HOST_O_RDONLY, 0), -1);

  // The copy in the database folder is still there, so getting "work\n" shows that an unset
  // variable adds no folder to the search.
  env_.set("DBPATH", std::nullopt);
  EXPECT_EQ(first_line(kesta::path_fopen("$DBPATH:", "both", "r", 0)), "work\n") << "unset: only here";
}

}  // namespace
