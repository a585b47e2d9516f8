#include "msg/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "catalogue_fixture.h"
#include "core/search_path.h"
#include "platform/host_handles.h"

namespace {

using kesta::msg_open;
using kesta::msg_text;
using kesta_test::catalogue_test;
namespace fs = std::filesystem;

// Every rule of the entry line, over one catalogue.
const char* const TABLE_CATALOGUE =
    "10 :colon text\n"
    "11|bar text\n"
    "12 - dash text\n"
    "13 no separator\n"
    "14\n"
    "text on the line after a bare number\n"
    "16 !\n"
    "note 17 :a line that starts with a word\n"
    "\n"
    "   \t 18 :indented after an empty line\n"
    "19\t\x01\x7f\xff#unprintable bytes skipped\n"
    "+20 :plus sign\n"
    "-21 :minus sign\n"
    "22 :first of two\n"
    "22 :second of two\n"
    "23:%d%s stays as written\n"
    "65560 :wrapped to 16 bits\n"
    "25 =  two leading blanks kept\n"
    "26 :" "123456789012345678901234567890123456789012345678901234567890"
    "123456789012345678901234567890123456789012345678901234567890\n"
    "27 :after the long line\n"
    "99 :";  // end of file right after the separator

TEST_F(catalogue_test, entry_line_rules) {
  write(TABLE_CATALOGUE);
  const std::string long_text =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
      "123456789012345678";
  struct Row {
    int number;
    std::string expected;
    const char* why;
  } rows[] = {
      {10, "colon text", "blank, colon separator"},
      {11, "bar text", "separator directly after the number"},
      {12, " dash text", "the blank after the separator belongs to the text"},
      {13, "o separator", "the first printable character is always the separator"},
      {14, "Message number 14.", "number alone: the next line is not its text"},
      {16, "", "a separator and nothing else"},
      {17, "Message number 17.", "a line starting with a word is skipped"},
      {18, "indented after an empty line", "white space and empty lines before"},
      {19, "unprintable bytes skipped", "tabs, control and high bytes before the separator"},
      {20, "plus sign", "optional plus"},
      {-21, "minus sign", "negative number"},
      {22, "first of two", "the first line with the number decides"},
      {23, "%d%s stays as written", "no formatting of the text"},
      {24, "wrapped to 16 bits", "65560 read as a 16-bit value"},
      {25, "  two leading blanks kept", "nothing trimmed"},
      {26, long_text, "120 characters cut after the 98th"},
      {27, "after the long line", "the cut leaves the rest of that line unread"},
      {99, "Message number 99.", "end of file right after the separator"},
      {30, "Message number 30.", "number not in the file"},
      {-30, "Message number -30.", "negative number not in the file"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(msg_text(static_cast<std::int16_t>(row.number)), row.expected)
        << row.number << ": " << row.why;
  }
}

TEST_F(catalogue_test, lookups_share_one_buffer_and_rescan_from_the_start) {
  write("1 :one\n2 :two\n");
  const char* first = msg_text(2);
  EXPECT_STREQ(first, "two");
  const char* second = msg_text(1);
  EXPECT_EQ(second, first);
  EXPECT_STREQ(first, "one");
  EXPECT_STREQ(msg_text(2), "two");
}

// Copied from a DOS disk in capitals: the one that differs only in case is
// the catalogue; two such are refused, naming both.
TEST_F(catalogue_test, the_catalogue_in_capitals_is_found) {
  kesta_test::write_catalogue(dir_ / "KESTA.MSG", "5 :from the disk\n");
  EXPECT_STREQ(msg_text(5), "from the disk");
  kesta_test::write_catalogue(dir_ / "Kesta.Msg", "5 :another\n");
  msg_open((dir_ / "none").c_str());
  EXPECT_STREQ(msg_text(5), "Message number 5.");
  EXPECT_NE(kesta::msg_catalogue_problem().find("two files differ from the name only in case: " +
                                                (dir_ / "KESTA.MSG").string() + " and " + (dir_ / "Kesta.Msg").string()),
            std::string::npos)
      << kesta::msg_catalogue_problem();
}

TEST_F(catalogue_test, kesta_unset_gives_the_fallback_for_any_number) {
  write("3 :three\n1600 :errors\n");
  env_.unset("KESTA");
  for (int number : {3, 1600, 0, -1, 32767, -32768}) {
    EXPECT_EQ(msg_text(static_cast<std::int16_t>(number)),
              "Message number " + std::to_string(number) + ".");
  }
}

TEST_F(catalogue_test, missing_catalogue_is_tried_again_on_every_lookup) {
  EXPECT_STREQ(msg_text(5), "Message number 5.");
  write("5 :made during the run\n");
  EXPECT_STREQ(msg_text(5), "made during the run");
}

TEST_F(catalogue_test, stays_open_once_opened) {
  write("5 :first catalogue\n");
  EXPECT_STREQ(msg_text(5), "first catalogue");
  // A KESTA change after the open is not looked at again.
  env_.set("KESTA", (dir_ / "elsewhere").string());
  EXPECT_STREQ(msg_text(5), "first catalogue");
}

TEST_F(catalogue_test, msg_open_replaces_the_catalogue_and_keeps_no_handle) {
  write("5 :installed\n");
  kesta_test::write_catalogue(dir_ / "other.msg", "5 :other\n");
  EXPECT_EQ(msg_open((dir_ / "other.msg").c_str()), 1);
  // Read once, whole: the file is not held open for the lookups.
  int probe = kesta::open_registered((dir_ / "other.msg").c_str(), kesta::HOST_O_RDONLY, kesta::OPEN_TEXT);
  ASSERT_GE(probe, 0);
  kesta::close_handle(probe);
  fs::remove(dir_ / "other.msg");
  EXPECT_STREQ(msg_text(5), "other");
  EXPECT_EQ(msg_open((dir_ / "missing.msg").c_str()), 0);
  EXPECT_EQ(kesta::open_registered((dir_ / "kesta.msg").c_str(), kesta::HOST_O_RDONLY, kesta::OPEN_TEXT), probe);
  kesta::close_handle(probe);
  // Not loaded any more: the next lookup reads $KESTA/kesta.msg.
  EXPECT_STREQ(msg_text(5), "installed");
}

// A catalogue that is no plain file, or too big to be one of ours, is not
// read: the lookups give the fallback at once, and the problem says why.
TEST_F(catalogue_test, only_a_plain_file_within_the_limit_is_read) {
  struct row {
    const char* why;
    std::function<void()> make;
    std::string problem;
  } rows[] = {
      {"a FIFO nobody writes", [&] { ASSERT_EQ(::mkfifo((dir_ / "kesta.msg").c_str(), 0600), 0); },
       "it is not a plain file (a FIFO or a device), not opened"},
      {"a device without end", [&] { fs::create_symlink("/dev/zero", dir_ / "kesta.msg"); },
       "it is not a plain file (a FIFO or a device), not opened"},
      {"past 1 MiB without a line end", [&] { write(std::string((1 << 20) + 1, 'x')); }, "is larger than 1 MiB"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    fs::remove(dir_ / "kesta.msg");
    r.make();
    kesta::msg_open((dir_ / "none").c_str());
    EXPECT_STREQ(msg_text(5), "Message number 5.");
    EXPECT_NE(kesta::msg_catalogue_problem().find(r.problem), std::string::npos) << kesta::msg_catalogue_problem();
  }
  // One of 1 MiB is read, once, however many lookups follow.
  write(std::string((1 << 20) - 12, '#') + "\n5 :found\n");
  kesta::msg_open((dir_ / "none").c_str());
  EXPECT_STREQ(msg_text(5), "found");
  fs::remove(dir_ / "kesta.msg");
  EXPECT_STREQ(msg_text(5), "found");
}

// $KESTA and "/kesta.msg" must fit 226 bytes with the terminator: a value of
// 215 characters is used, one of 216 leaves the catalogue absent.
TEST_F(catalogue_test, kesta_longer_than_the_path_buffer_leaves_the_catalogue_absent) {
  for (std::size_t length : {215u, 216u}) {
    std::string value = dir_.string() + "/";
    value += std::string(length - value.size(), 'd');
    ASSERT_EQ(value.size(), length);
    std::filesystem::create_directory(value);
    kesta_test::write_catalogue(std::filesystem::path(value) / "kesta.msg", "7 :found\n");
    // Where a path cut to the buffer would lead.
    kesta_test::write_catalogue(std::filesystem::path(value) / "kesta.ms", "7 :cut path\n");
    env_.set("KESTA", value);
    msg_open((dir_ / "none").c_str());
    EXPECT_STREQ(msg_text(7), length == 215 ? "found" : "Message number 7.") << length;
  }
}

// The installation catalogue: every message the programs show is present,
// reads without a line-end remnant and fits the message line with " ->->".
TEST_F(catalogue_test, installed_catalogue_holds_every_message) {
  env_.set("KESTA", KESTA_SOURCE_DIR "/data");
  for (int number : {3, 5, 1600, 1601, 1602, 1603, 1604, 1605, 1606, 1607}) {
    std::string text = msg_text(static_cast<std::int16_t>(number));
    EXPECT_NE(text, "Message number " + std::to_string(number) + ".") << number;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << number;
    EXPECT_LE(text.size(), 74u) << number;
    EXPECT_NE(text.front(), ' ') << number;
  }
  // The menu reads a line: what the user is told to type says so.
  for (int number : {1604, 1607})
    EXPECT_NE(std::string(msg_text(static_cast<std::int16_t>(number))).find("and press Enter"), std::string::npos)
        << number;
}

}  // namespace

// A KESTA of 64 KiB does not fit the catalogue's path: the catalogue is
// absent, and every text is the fallback. In a child, as a crash would be.
TEST_F(catalogue_test, kesta_of64_ki_b_gives_the_fallback) {
  write("1600 :errors\n");
  env_.set("KESTA", std::string(64 * 1024, 'k'));
  EXPECT_EXIT(std::exit(std::string(msg_text(1600)) == "Message number 1600." ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}
