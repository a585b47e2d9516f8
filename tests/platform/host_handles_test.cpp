/*
 * Drives the host layer's file handles against real files and compares what the program sees with
 * the bytes on disk. The tests open bare names, which land in the fixture's work folder, while
 * read_text and write_text reach the same files by their full path and show the bytes
 * untranslated. Much of it turns on the text or binary mode, which belongs to the handle and
 * follows it into streams and onto another number. Files are closed before their contents are
 * compared, so that everything written has arrived.
 */
#include "platform/host_handles.h"
#include "platform/host_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform_fixture.h"

namespace {

using kesta_test::drive_test;
using kesta_test::read_text;
using kesta_test::write_text;
namespace fs = std::filesystem;

using handle_test = drive_test;

// Carries neither mode bit, so a file opened with it is in text mode unless HOST_O_BINARY is
// added. The truncation lets a test use the same name again and start from an empty file.
constexpr int CREATE_WRITE = kesta::HOST_O_WRONLY | kesta::HOST_O_CREAT | kesta::HOST_O_TRUNC;

// Collects what is left on the handle in reads of at most chunk bytes. The end of the file and a
// failed read both end the loop, so a failure shows only as text that is too short.
std::string read_all(int handle, unsigned chunk) {
  std::string text;
  std::vector<char> buffer(chunk);
  for (;;) {
    int got = kesta::host_read(handle, buffer.data(), chunk);
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

// Each LF gains a CR on its way to disk and a lone CR stays as it is: the six bytes written, with
// three LFs, become nine in text mode and stay six in binary. The count returned is six either
// way.
TEST_F(handle_test, writes_translate_line_ends_only_in_text_mode) {
  struct Row {
    int mode;
    std::string on_disk;
  } rows[] = {
      {0, "a\r\nb\r\n\r\n\r"},  // neither bit: text
      {kesta::HOST_O_TEXT, "a\r\nb\r\n\r\n\r"},
      {kesta::HOST_O_BINARY, "a\nb\n\n\r"},
  };
  for (const Row& row : rows) {
    int handle = kesta::host_open("out", CREATE_WRITE | row.mode, kesta::HOST_S_IWRITE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(kesta::host_write(handle, "a\nb\n\n\r", 6), 6) << "counted as the program sees them";
    EXPECT_EQ(kesta::host_close(handle), 0);
    EXPECT_EQ(read_text(root_ / "work" / "out"), row.on_disk) << row.mode;
  }
}

// A CR that ends one chunk of the host's read still pairs with the LF that
// starts the next: every chunk size gives the same text.
TEST_F(handle_test, text_reads_join_carriage_return_line_feed_across_chunks) {
  // Holds the cases that matter: pairs, a CR inside a line, a CR right before a pair, and a CR as
  // the very last byte, which has nothing to pair with. The three pairs shrink, so 15 bytes read
  // as 12. With a chunk of 2 the first read stops between the first CR and its LF; with 64 the
  // whole file fits in one read.
  write_text(root_ / "work" / "in", "a\r\nb\rc\r\n\r\r\nend\r");
  for (unsigned chunk : {1u, 2u, 3u, 4u, 5u, 64u}) {
    int handle = kesta::host_open("in", kesta::HOST_O_RDONLY, 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(read_all(handle, chunk), "a\nb\rc\n\r\nend\r") << chunk;
    kesta::host_close(handle);
  }
  int binary = kesta::host_open("in", kesta::HOST_O_RDONLY | kesta::HOST_O_BINARY, 0);
  EXPECT_EQ(read_all(binary, 3), "a\r\nb\rc\r\n\r\r\nend\r");
  kesta::host_close(binary);
}

// The byte read ahead after a lone CR is the program's next byte, also for
// a seek from the current position, after a switch to binary and for a
// write, which goes over it.
TEST_F(handle_test, byte_read_ahead_is_not_lost) {
  write_text(root_ / "work" / "in", "\rxyz");
  int handle = kesta::host_open("in", kesta::HOST_O_RDONLY, 0);
  char c = 0;
  // To return this CR the host has to look at the next byte, since an LF there would make it a
  // line end. The x is therefore already taken from the file when the program has seen only one
  // byte.
  ASSERT_EQ(kesta::host_read(handle, &c, 1), 1);
  EXPECT_EQ(c, '\r');
  // The position is the program's, 1, and not the 2 that the file has reached with the byte read
  // ahead.
  EXPECT_EQ(kesta::host_seek(handle, 0, kesta::HOST_SEEK_CUR), 1);
  ASSERT_EQ(kesta::host_read(handle, &c, 1), 1);
  EXPECT_EQ(c, 'x');

  ASSERT_EQ(kesta::host_seek(handle, 0, kesta::HOST_SEEK_SET), 0);
  ASSERT_EQ(kesta::host_read(handle, &c, 1), 1);
  // The switch comes while the x is still held back, so the binary read after it must deliver that
  // byte first.
  kesta::host_set_binary(handle, true);
  EXPECT_TRUE(kesta::host_is_binary(handle));
  ASSERT_EQ(kesta::host_read(handle, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  kesta::host_close(handle);

  handle = kesta::host_open("in", kesta::HOST_O_RDWR, 0);
  ASSERT_EQ(kesta::host_read(handle, &c, 1), 1);
  // The write belongs at offset 1, over the x that was read ahead. Starting at the file's own
  // offset 2 it would leave "\rxZz".
  EXPECT_EQ(kesta::host_write(handle, "Z", 1), 1);
  kesta::host_close(handle);
  EXPECT_EQ(read_text(root_ / "work" / "in"), "\rZyz");
}

// The stream modes are chosen to contradict the handle in one round each: "wt" on a binary handle
// must not translate, and "rb" on a text handle still must.
TEST_F(handle_test, streams_inherit_the_handles_mode) {
  for (bool binary : {false, true}) {
    const int mode = binary ? kesta::HOST_O_BINARY : 0;
    int handle = kesta::host_open("s", CREATE_WRITE | mode, kesta::HOST_S_IWRITE);
    std::FILE* out = kesta::host_fdopen(handle, "wt");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(kesta::host_stream_handle(out), handle);
    std::fputs("one\ntwo\n", out);
    EXPECT_EQ(std::fclose(out), 0);
    char c;
    EXPECT_EQ(kesta::host_read(handle, &c, 1), -1) << "closing the stream closed the handle";
    EXPECT_EQ(read_text(root_ / "work" / "s"), binary ? "one\ntwo\n" : "one\r\ntwo\r\n");

    // Replaces the file with a last line that has no line end, so the second fgets has to return
    // "two" as it stands.
    write_text(root_ / "work" / "s", "one\r\ntwo");
    handle = kesta::host_open("s", kesta::HOST_O_RDONLY | mode, 0);
    std::FILE* in = kesta::host_fdopen(handle, "rb");
    ASSERT_NE(in, nullptr);
    char line[32];
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, binary ? "one\r\n" : "one\n");
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "two");
    std::fclose(in);
  }
}

// The system lets root write whatever the permission bits say, so for root the refusal has to come
// from the host layer itself.
TEST_F(handle_test, read_only_files_refuse_writing_even_for_root) {
  write_text(root_ / "work" / "ro", "keep");
  ASSERT_EQ(kesta::host_set_read_only("ro", true), 0);
  struct Row {
    int oflag;
    bool opens;
  } rows[] = {
      {kesta::HOST_O_RDONLY, true},
      {kesta::HOST_O_WRONLY, false},
      {kesta::HOST_O_RDWR, false},
      {kesta::HOST_O_WRONLY | kesta::HOST_O_APPEND, false},
      {CREATE_WRITE, false},
  };
  for (const Row& row : rows) {
    errno = 0;
    int handle = kesta::host_open("ro", row.oflag, kesta::HOST_S_IWRITE);
    EXPECT_EQ(handle >= 0, row.opens) << row.oflag;
    if (handle >= 0) kesta::host_close(handle);
    else EXPECT_EQ(errno, EACCES) << row.oflag;
  }
  // The row with CREATE_WRITE also asks for truncation; the contents survive only if the refusal
  // comes before the file is emptied.
  EXPECT_EQ(read_text(root_ / "work" / "ro"), "keep");
  EXPECT_EQ(kesta::host_access("ro", kesta::HOST_W_OK), -1);
  EXPECT_EQ(kesta::host_access("ro", kesta::HOST_W_OK | kesta::HOST_R_OK), -1);
  EXPECT_EQ(kesta::host_access("ro", kesta::HOST_R_OK), 0);
  EXPECT_EQ(kesta::host_access("ro", kesta::HOST_F_OK), 0);

  ASSERT_EQ(kesta::host_set_read_only("ro", false), 0);
  int handle = kesta::host_open("ro", kesta::HOST_O_RDWR, 0);
  EXPECT_GE(handle, 0);
  kesta::host_close(handle);
  EXPECT_EQ(kesta::host_access("ro", kesta::HOST_W_OK | kesta::HOST_R_OK), 0);
}

// The permission given at creation decides about later opens, not about the handle that creates
// the file: that one still writes its byte, and only afterwards does the file count as read-only.
TEST_F(handle_test, created_file_is_read_only_without_write_permission) {
  int handle = kesta::host_open("made", CREATE_WRITE, kesta::HOST_S_IREAD);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(kesta::host_write(handle, "x", 1), 1) << "the creating open may write";
  kesta::host_close(handle);
  EXPECT_EQ(kesta::host_access("made", kesta::HOST_W_OK), -1);
  EXPECT_EQ(kesta::host_access("missing", kesta::HOST_F_OK), -1);
}

// Closing first leaves a gap below second, and the next open has to fill it instead of taking a
// number above second. From then on first names the new handle, which is why it is closed twice.
TEST_F(handle_test, lowest_free_handle_comes_first) {
  write_text(root_ / "work" / "f", "x");
  int first = kesta::host_open("f", kesta::HOST_O_RDONLY, 0);
  int second = kesta::host_open("f", kesta::HOST_O_RDONLY, 0);
  ASSERT_GE(first, 0);
  EXPECT_GT(second, first);
  kesta::host_close(first);
  EXPECT_EQ(kesta::host_open("f", kesta::HOST_O_RDONLY, 0), first);
  kesta::host_close(first);
  kesta::host_close(second);
}

TEST_F(handle_test, opens_that_cannot_work_fail) {
  // Linux itself opens a folder for reading without complaint, so the host layer has to turn this
  // one down.
  fs::create_directory(root_ / "work" / "dir");
  for (const char* path : {"dir", "missing", "", "F:\\x"})
    EXPECT_EQ(kesta::host_open(path, kesta::HOST_O_RDONLY, 0), -1) << path;
  EXPECT_EQ(kesta::host_open(nullptr, kesta::HOST_O_RDONLY, 0), -1);
  // No handle 3000 was opened here. The next check uses the valid number 0 with an origin that
  // does not exist, so it is the origin that has to be refused.
  EXPECT_EQ(kesta::host_seek(3000, 0, kesta::HOST_SEEK_SET), -1);
  EXPECT_EQ(kesta::host_seek(0, 0, 7), -1);
  char c;
  EXPECT_EQ(kesta::host_read(-1, &c, 1), -1);
  EXPECT_EQ(kesta::host_close(3000), -1);
}

// The drive letter becomes the folder d under the root and the backslashes become folder
// separators, while DB keeps its capitals. Text mode applies there as well: "l\n" is stored as
// three bytes.
TEST_F(handle_test, files_on_other_drives_open_through_their_root) {
  int handle = kesta::host_open("D:\\DB\\made", CREATE_WRITE, kesta::HOST_S_IWRITE);
  ASSERT_GE(handle, 0);
  kesta::host_write(handle, "l\n", 2);
  kesta::host_close(handle);
  EXPECT_EQ(read_text(root_ / "d" / "DB" / "made"), "l\r\n");
  EXPECT_EQ(kesta::host_remove("D:\\DB\\made"), 0);
  EXPECT_FALSE(fs::exists(root_ / "d" / "DB" / "made"));
  EXPECT_EQ(kesta::host_remove("D:\\DB\\made"), -1);
}

TEST_F(handle_test, moved_handle_keeps_its_mode) {
  int handle = kesta::host_open("m", CREATE_WRITE, kesta::HOST_S_IWRITE);
  int target = kesta::host_open("other", CREATE_WRITE | kesta::HOST_O_BINARY, kesta::HOST_S_IWRITE);
  ASSERT_GE(target, 0);
  // The two handles differ in mode on purpose. After the move the target number stands for the
  // file m and must have dropped its own binary mode, or the newline below would reach the disk
  // without its CR.
  EXPECT_EQ(kesta::host_move_handle(handle, target), target);
  EXPECT_FALSE(kesta::host_is_binary(target));
  kesta::host_write(target, "\n", 1);
  kesta::host_close(target);
  EXPECT_EQ(read_text(root_ / "work" / "m"), "\r\n");
  char c;
  EXPECT_EQ(kesta::host_read(handle, &c, 1), -1) << "the old number is closed";
}

// Reads and writes at a position go there and leave the handle where it was.
TEST_F(handle_test, positioned_reads_and_writes_leave_the_position) {
  write_text(root_ / "work" / "p", "0123456789");
  int handle = kesta::host_open("p", kesta::HOST_O_RDWR | kesta::HOST_O_BINARY, 0);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(kesta::host_seek(handle, 2, kesta::HOST_SEEK_SET), 2);
  // The length comes before the offset: two bytes at offset 6 turn "0123456789" into "012345ab89".
  // The read of 8 from offset 5 then finds only five bytes, "5ab89", and the plain read after it
  // still starts at 2, where the seek left the handle.
  EXPECT_EQ(kesta::host_write_at(handle, "ab", 2, 6), 2);
  char got[8] = {};
  EXPECT_EQ(kesta::host_read_at(handle, got, 8, 5), 5) << "short at the end of the file";
  EXPECT_EQ(std::string(got, 5), "5ab89");
  EXPECT_EQ(kesta::host_read(handle, got, 1), 1);
  EXPECT_EQ(got[0], '2') << "the position did not move";
  // A negative offset is an error, not a distance back from the end.
  EXPECT_EQ(kesta::host_read_at(handle, got, 1, -1), -1);
  kesta::host_close(handle);
  EXPECT_EQ(read_text(root_ / "work" / "p"), "012345ab89");
}

}  // namespace
