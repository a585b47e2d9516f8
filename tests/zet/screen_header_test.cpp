// The screen header, byte for byte, with the built-in terminal entry and a
// fixed clock; and strip_codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/reporting.h"
#include "build/db_create.h"
#include "dict/db_open.h"
#include "screen_header.h"
#include "strip_codes.h"
#include "support/environment_guard.h"
#include "support/scratch.h"
#include "term/screen.h"
#include "term/term_io.h"
#include "../term/term_fixture.h"

namespace kesta_test {
namespace {

// A 30-character system title, months that no built-in table has, and
// titles with display codes. One database for the whole program: the first
// header opens it and it stays open.
const char* const header_source = R"({
  "record_types": [
    {"number": 1, "name": "SYSTEM", "key_field": "SYSKEY", "records": [
      {"fields": {"SYSKEY": "A ", "SYSTITLE": "Thirty characters of a title!!",
                  "MONTHS": "JaxFexMaxApxMaxJuxJuyAuxSexOcxNoxDex"}}]},
    {"number": 2, "name": "SPARE", "key_field": "SPAREKEY"},
    {"number": 3, "name": "PROGRAM", "key_field": "PROGNAME", "records": [
      {"fields": {"PROGNAME": "zet", "PROGTITL": "~BZET~N menu"}},
      {"fields": {"PROGNAME": "LONGNAME", "PROGTITL": "Eight and more"}},
      {"fields": {"PROGNAME": "tildes", "PROGTITL": "a~~Bc~"}}]}
  ],
  "fields": [
    {"number": 1, "name": "SYSKEY", "record_type": 1, "type": 5, "length": 2},
    {"number": 2, "name": "F2", "record_type": 1, "type": 5, "length": 2},
    {"number": 3, "name": "F3", "record_type": 1, "type": 5, "length": 2},
    {"number": 4, "name": "F4", "record_type": 1, "type": 5, "length": 2},
    {"number": 5, "name": "SYSTITLE", "record_type": 1, "type": 5, "length": 50},
    {"number": 6, "name": "MONTHS", "record_type": 1, "type": 5, "length": 36},
    {"number": 7, "name": "SPAREKEY", "record_type": 2, "type": 5, "length": 4},
    {"number": 8, "name": "F8", "record_type": 2, "type": 5, "length": 2},
    {"number": 9, "name": "F9", "record_type": 2, "type": 5, "length": 2},
    {"number": 10, "name": "F10", "record_type": 2, "type": 5, "length": 2},
    {"number": 11, "name": "F11", "record_type": 2, "type": 5, "length": 2},
    {"number": 12, "name": "F12", "record_type": 2, "type": 5, "length": 2},
    {"number": 13, "name": "F13", "record_type": 2, "type": 5, "length": 2},
    {"number": 14, "name": "F14", "record_type": 2, "type": 5, "length": 2},
    {"number": 15, "name": "F15", "record_type": 2, "type": 5, "length": 2},
    {"number": 16, "name": "F16", "record_type": 2, "type": 5, "length": 2},
    {"number": 17, "name": "F17", "record_type": 2, "type": 5, "length": 2},
    {"number": 18, "name": "F18", "record_type": 2, "type": 5, "length": 2},
    {"number": 19, "name": "F19", "record_type": 2, "type": 5, "length": 2},
    {"number": 20, "name": "PROGNAME", "record_type": 3, "type": 5, "length": 8},
    {"number": 21, "name": "PROGTITL", "record_type": 3, "type": 5, "length": 36}
  ]
})";

// A plain function pointer cannot carry state, so the hour that fixed_clock reports travels
// through this variable. SetUp gives it a default, and a test that needs another moment assigns it
// before calling show_header.
std::time_t fixed_time = 0;
std::time_t fixed_clock() { return fixed_time; }

// 2 January 1986, 09:05 in the test's time zone (UTC).
std::time_t january_second() {
  // Zeroing leaves the seconds and the daylight saving flag at 0. tm_year counts from 1900, so 86
  // is 1986, and tm_mon counts from 0. mktime reads the fields as local time, so TZ must already
  // be UTC when this runs.
  std::tm when{};
  when.tm_year = 86;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 9;
  when.tm_min = 5;
  return std::mktime(&when);
}

// Takes a column and row counted from 0 and writes them counted from 1, row first: at(25, 0)
// becomes "[1;26H" after the escape.
std::string at(int column, int row) {
  return esc("[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
}

// Points the library's output stream and clock at test doubles before each test and detaches them
// afterwards. The tests then compare the captured bytes with the string built by header().
class header_test : public testing::Test {
 protected:
  // The folder belongs to the suite and not to one test, because the database opened by the first
  // header is still in use in the later ones.
  static void SetUpTestSuite() {
    folder = new temp_dir("kesta_header");
    kesta::dbtool::create_database(header_source, (folder->path() / "kesta.db").string());
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  // The order matters: the variables are set before tzset, set_date_type and term_reset run, and
  // january_second comes after tzset because its mktime depends on the zone.
  void SetUp() override {
    env.set("DBPATH", folder->path().string());
    env.set("TZ", "UTC");
    env.unset("TERM");
    env.unset("TERMCAP");
    env.unset("DATETP");
    tzset();
    kesta::set_date_type();
    kesta::term_reset();
    kesta::term_out = screen.file();
    saved_clock = kesta::header_clock;
    kesta::header_clock = fixed_clock;
    fixed_time = january_second();
  }
  void TearDown() override {
    // The captured stream is a member and is destroyed after TearDown, so the global must let go
    // of it here or it would dangle.
    kesta::term_out = nullptr;
    kesta::header_clock = saved_clock;
  }

  // Row 0 and row 1 as the built-in entry paints them, without ws and we.
  static std::string header(const std::string& name_part, const std::string& date,
                            int title_column, const std::string& title) {
    // Row 1 is cleared before row 0, then the texts follow from left to right and top to bottom.
    // The system title is fixed at column 25; the program title's column varies with its length,
    // so the caller passes it.
    return esc("[2J") + at(1, 1) + esc("[K") + at(1, 0) + esc("[K") + name_part + at(25, 0) +
           "Thirty characters of a title!!" + at(60, 0) + date + at(title_column, 1) + title;
  }

  static inline temp_dir* folder = nullptr;
  environment_guard env;
  captured_stream screen;
  std::time_t (*saved_clock)() = nullptr;
};

TEST_F(header_test, both_rows_byte_for_byte) {
  kesta::show_header("zet");
  // Title 30 long: column 40 - 15. Date at 80 - 20, the day padded, the
  // month from the database, hour and minute with two digits.
  // "ZET menu" is 8 long: column 40 - 4.
  EXPECT_EQ(screen.take(), header("[zet]", " 2 Jax 1986 - 09:05", 36, "ZET menu"));
}

// Writes that reach a stream's file, counted.
int write_calls = 0;
// The bytes are dropped, but the full size is returned because stdio takes a smaller result as a
// write error.
ssize_t count_write(void*, const char*, size_t size) {
  ++write_calls;
  return static_cast<ssize_t>(size);
}

TEST_F(header_test, the_header_reaches_the_screen_in_one_write) {
  // The members are read, write, seek and close in that order; only writing is needed here.
  cookie_io_functions_t counting{nullptr, count_write, nullptr, nullptr};
  std::FILE* out = fopencookie(nullptr, "w", counting);
  ASSERT_NE(out, nullptr);
  // Unbuffered until the header gives it its buffer.
  std::setvbuf(out, nullptr, _IONBF, 0);
  kesta::term_out = out;
  write_calls = 0;
  kesta::show_header("zet");
  // Checked before fclose, so text still waiting in the buffer would give 0: the header has to
  // flush by itself, and exactly once.
  EXPECT_EQ(write_calls, 1);
  // Moved back before the close, so that term_out never names a closed stream.
  kesta::term_out = screen.file();
  std::fclose(out);
}

TEST_F(header_test, date_fields_by_time) {
  struct row {
    int month, day, hour, minute;
    const char* shown;
  };
  // Months count from 0 and pick three characters of MONTHS: 11 starts at 33, "Dex", and 6 starts
  // at 18, "Juy". The times are the last minute of a day and midnight.
  const row rows[] = {
      {11, 31, 23, 59, "31 Dex 1986 - 23:59"},
      {6, 9, 0, 0, " 9 Juy 1986 - 00:00"},
  };
  for (const row& r : rows) {
    std::tm when{};
    when.tm_year = 86;
    when.tm_mon = r.month;
    when.tm_mday = r.day;
    when.tm_hour = r.hour;
    when.tm_min = r.minute;
    fixed_time = std::mktime(&when);
    kesta::show_header("zet");
    // Each pass expects a single header, so take() must also empty what the previous pass left.
    EXPECT_EQ(screen.take(), header("[zet]", r.shown, 36, "ZET menu")) << r.shown;
  }
}

TEST_F(header_test, round_brackets_unless_the_date_type_begins_with_a) {
  env.set("DATETP", "EU");
  // SetUp already ran this with DATETP unset, which gives square brackets, so the new value needs
  // a second call. Only the brackets differ in the expected bytes.
  kesta::set_date_type();
  kesta::show_header("zet");
  EXPECT_EQ(screen.take(), header("(zet)", " 2 Jax 1986 - 09:05", 36, "ZET menu"));
}

TEST_F(header_test, a_long_name_is_looked_up_by_its_first_eight_characters) {
  // The title is 14 characters long, so it starts at 40 - 7 = 33.
  kesta::show_header("LONGNAMES_AND_MORE");
  EXPECT_EQ(screen.take(), header("[LONGNAME]", " 2 Jax 1986 - 09:05", 33, "Eight and more"));
  // The error log names the program as given, its last 14 characters.
  EXPECT_STREQ(kesta::program_name, "NAMES_AND_MORE");
}

TEST_F(header_test, tildes_that_are_no_codes_stay) {
  // "a~~Bc~" shows as "a~c~": the first tilde stays, "~B" goes and the last tilde stays. Centring
  // uses the 4 characters shown, 40 - 2 = 38; the 6 stored ones would give 37.
  kesta::show_header("tildes");
  EXPECT_EQ(screen.take(), header("[tildes]", " 2 Jax 1986 - 09:05", 38, "a~c~"));
}

TEST_F(header_test, no_title_record_leaves_the_screen_untouched) {
  // Even the clear sequence is absent, so the title is looked up before anything is sent. The
  // program name is set all the same.
  kesta::show_header("nobody");
  EXPECT_EQ(screen.take(), "");
  EXPECT_STREQ(kesta::program_name, "nobody");
}

TEST(strip_codes, display_codes_are_dropped) {
  struct row {
    const char* source;
    const char* shown;
    const char* why;
  };
  const row rows[] = {
      {"~Bbold~N", "bold", "two codes"},
      {"a~~Bc", "a~c", "a doubled tilde stays single; the code after it goes"},
      {"end~", "end~", "a tilde at the end is copied"},
      {"~~", "~~", "two tildes and the end"},
      {"", "", "empty"},
      {"~B", "", "only a code"},
  };
  for (const row& r : rows) {
    // Left uninitialised, so the rows expecting an empty string also require strip_codes to write
    // the terminator.
    char target[64];
    kesta::strip_codes(r.source, target);
    EXPECT_STREQ(target, r.shown) << r.why;
  }
}

}  // namespace
}  // namespace kesta_test
