/*
 * These tests call log_error and compare the errlog it leaves on disk byte for byte, CR LF line
 * ends included. Only the date varies, so entry_is cuts it out by position, checks its form and
 * compares the rest exactly. The fixture points DBPATH at the db folder and works in another,
 * which lets the tests tell which of the two logs was written. The date text is checked separately
 * against fixed times in UTC.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "core/log_date.h"
#include "core/reporting.h"
#include "core_fixture.h"

namespace {

using kesta_test::core_test;
using kesta_test::read_text;
using kesta_test::write_text;
namespace fs = std::filesystem;

// Matches exactly 24 characters, the length entry_is cuts out. Seconds may begin with 6 to admit a
// leap second.
const std::regex DATE_LINE("[A-Z][a-z]{2} [A-Z][a-z]{2} [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");

// Splits one entry as it lies on disk into its date and the rest; the date
// line is checked by its form.
::testing::AssertionResult entry_is(const std::string& bytes, const std::string& rest) {
  // Nine bytes, so the date covers offsets 9 to 32 and the rest starts at 33.
  const std::string head = "\r\n***\r\n\r\n";
  if (bytes.compare(0, head.size(), head) != 0) return ::testing::AssertionFailure() << "head: " << bytes;
  std::string date = bytes.substr(head.size(), 24);
  if (!std::regex_match(date, DATE_LINE)) return ::testing::AssertionFailure() << "date: " << date;
  // Cannot run past the end: the date matched, so at least 33 bytes are there.
  std::string after = bytes.substr(head.size() + 24);
  if (after != "\r\n\r\n" + rest) return ::testing::AssertionFailure() << "rest: " << after;
  return ::testing::AssertionSuccess();
}

TEST_F(core_test, entry_is_written_byte_for_byte) {
  // An empty log is enough to switch logging on; without one nothing would be written.
  write_text(db() / "errlog", "");
  kesta::set_program_name("zet");
  EXPECT_EQ(kesta::log_error("error", "see Notes", -2, 13, "gett (rnum=1, offset=2, words=3)"), 0);
  EXPECT_TRUE(entry_is(read_text(db() / "errlog"),
                       "Program: zet\r\nCalling function: error\r\nOffending function: see Notes\r\n"
                       "  Status: -2\r\nErrno: 13\r\nNotes: gett (rnum=1, offset=2, words=3)\r\n"));
  // The log is opened through the handle table, so a slot still in use would mean log_error did
  // not close it.
  for (int handle = 0; handle < kesta::HANDLE_SLOTS; ++handle)
    EXPECT_FALSE(kesta::handle_registered(handle)) << "log left open: " << handle;
}

// Values above 32767 wrap by 65536: 65535 is shown as -1, and 40000 as 40000 - 65536 = -25536.
TEST_F(core_test, status_is_a_signed16_bit_number) {
  write_text(db() / "errlog", "");
  kesta::set_program_name("x");
  struct Row {
    int status;
    const char* shown;
  } rows[] = {{0, "0"}, {32767, "32767"}, {-32768, "-32768"}, {65535, "-1"}, {40000, "-25536"}};
  std::string expected;
  for (const Row& row : rows) {
    kesta::log_error("uerror", "user error - see Notes", row.status, 0, "n");
    expected += std::string("  Status: ") + row.shown + "\r\n";
  }
  std::string log = read_text(db() / "errlog"), shown;
  // Copies each status line up to and including its LF, so one comparison covers the values, their
  // order and their number.
  for (std::size_t at = log.find("  Status:"); at != std::string::npos; at = log.find("  Status:", at + 1))
    shown += log.substr(at, log.find('\n', at) + 1 - at);
  EXPECT_EQ(shown, expected);
}

TEST_F(core_test, nothing_is_logged_without_an_errlog) {
  // Having no log to write to counts as success, and neither folder may gain one.
  EXPECT_EQ(kesta::log_error("error", "see Notes", 1, 0, "n"), 0);
  EXPECT_FALSE(fs::exists(db() / "errlog"));
  EXPECT_FALSE(fs::exists(work() / "errlog"));
}

// The log found in the working folder is reason enough to write, and the
// append then creates the log in the DBPATH folder first.
TEST_F(core_test, append_creates_the_log_in_the_dbpath_folder) {
  // Only the working folder has a log at this point; it must come out unchanged while the entry
  // goes to the other folder.
  write_text(work() / "errlog", "old\r\n");
  kesta::set_program_name("ATLOOK");
  EXPECT_EQ(kesta::log_error("dbherr", "data dictionary function - see Notes", 0, 2, "db_open"), 0);
  EXPECT_EQ(read_text(work() / "errlog"), "old\r\n");
  EXPECT_TRUE(entry_is(read_text(db() / "errlog"),
                       "Program: ATLOOK\r\nCalling function: dbherr\r\n"
                       "Offending function: data dictionary function - see Notes\r\n"
                       "  Status: 0\r\nErrno: 2\r\nNotes: db_open\r\n"));
}

TEST_F(core_test, without_dbpath_the_working_folder_log_grows) {
  env_.set("DBPATH", std::nullopt);
  write_text(work() / "errlog", "old\r\n");
  kesta::set_program_name("zet");
  kesta::log_error("error", "see Notes", 5, 0, "first");
  kesta::log_error("error", "see Notes", 6, 0, "second");
  std::string log = read_text(work() / "errlog");
  ASSERT_EQ(log.compare(0, 5, "old\r\n"), 0);
  // The old text takes bytes 0 to 4 and the first entry begins with CR LF at 5. Searching from 6
  // passes over that head and finds the second one, which follows directly with nothing between
  // the entries.
  std::size_t second = log.find("\r\n***", 6);
  ASSERT_NE(second, std::string::npos);
  const std::string rest = "Program: zet\r\nCalling function: error\r\nOffending function: see Notes\r\n";
  EXPECT_TRUE(entry_is(log.substr(5, second - 5), rest + "  Status: 5\r\nErrno: 0\r\nNotes: first\r\n"));
  EXPECT_TRUE(entry_is(log.substr(second), rest + "  Status: 6\r\nErrno: 0\r\nNotes: second\r\n"));
  EXPECT_FALSE(fs::exists(db() / "errlog"));
}

TEST(log_date, day_of_month_has_a_leading_zero) {
  kesta_test::environment_guard env;
  env.set("TZ", "UTC0");
  // The C library keeps the zone it last read, so tzset must follow each change of TZ; otherwise
  // the expected hours would depend on the machine.
  tzset();
  struct Row {
    std::time_t when;
    const char* line;
  } rows[] = {
      {505040707, "Thu Jan 02 09:05:07 1986\n"},
      {946684799, "Fri Dec 31 23:59:59 1999\n"},
      {0, "Thu Jan 01 00:00:00 1970\n"},
  };
  for (const Row& row : rows) {
    char buffer[64];
    kesta::format_log_date(row.when, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, row.line);
  }
  // Seven characters and the terminating null fill the buffer, so the text is cut after "Thu Jan"
  // and still ends properly.
  char small[8];
  kesta::format_log_date(505040707, small, sizeof small);
  EXPECT_STREQ(small, "Thu Jan");
  env.set("TZ", std::nullopt);
  tzset();
}

}  // namespace
