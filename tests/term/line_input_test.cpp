// read_field and field_key driven by scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "term/line_input.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

using kesta::read_field;

// Bytes kept past the field in each buffer. They are filled with 'Z', so a test that finds "ZZZZ"
// there knows read_field wrote nothing beyond its length, not even a closing NUL.
constexpr int SENTINEL_ROOM = 4;

// What one call of read_field left behind. In these tests `result` is 0 for an accepted field, -3
// when it ends with nothing in it and -2 for the back key.
struct field_run {
  int result;
  std::string buffer;  // the field, as long as asked
  std::string after;   // the bytes past the field
  std::string screen;
  long bells;
};

// Scripts the keys, calls read_field once and collects all its effects, so that a test can compare
// the result, the buffer and the exact screen output together.
class line_input_test : public terminal_test {
 protected:
  void SetUp() override {
    terminal_test::SetUp();
    // Without bc the cursor moves left by a plain "\b", which is what backs() and the expected
    // screens rely on.
    kesta::term_start();  // the built-in entry: no bc
  }

  // A negative `length` reaches read_field unchanged; only the buffer size is held at 0 or more.
  // The script must be used up exactly: a key left over means that the field ended too early, and
  // fails the test.
  field_run run(int type, int length, const std::vector<int>& keys) {
    key_script::keys.assign(keys.begin(), keys.end());
    int room = std::max(length, 0);
    std::string buffer(static_cast<std::size_t>(room + SENTINEL_ROOM), 'Z');
    field_run r;
    r.result = read_field(buffer.data(), static_cast<std::int16_t>(length),
                          static_cast<std::int16_t>(type));
    r.buffer = buffer.substr(0, static_cast<std::size_t>(room));
    r.after = buffer.substr(static_cast<std::size_t>(room));
    r.screen = screen.take();
    r.bells = std::count(r.screen.begin(), r.screen.end(), '\a');
    EXPECT_TRUE(key_script::keys.empty()) << "keys left over";
    return r;
  }

  field_run run(int type, int length, const std::string& typed) {
    std::vector<int> keys;
    // Through unsigned char, since a plain char may be signed and would turn a byte above 127 into
    // a negative key.
    for (char c : typed) keys.push_back(static_cast<unsigned char>(c));
    return run(type, length, keys);
  }
};

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string backs(int n) { return std::string(static_cast<std::size_t>(n), '\b'); }

TEST_F(line_input_test, one_character_field) {
  // The first key taken blanks the field and returns to its start before the echo: one space, one
  // "\b", then "e".
  field_run r = run(5, 1, "e\r");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.buffer, "e");
  EXPECT_EQ(r.screen, " \be");
  EXPECT_EQ(r.after, "ZZZZ");
}

TEST_F(line_input_test, enter_with_nothing_typed_changes_nothing) {
  // The field is blanked only when a key is taken, so here the screen stays empty and the buffer
  // keeps its 'Z's.
  for (const char* enter : {"\r", "\n"}) {
    field_run r = run(5, 5, enter);
    EXPECT_EQ(r.result, -3);
    EXPECT_EQ(r.buffer, "ZZZZZ");
    EXPECT_EQ(r.screen, "");
  }
}

TEST_F(line_input_test, back_key) {
  field_run before = run(5, 5, "\025");
  EXPECT_EQ(before.result, -2);
  EXPECT_EQ(before.screen, "");

  field_run after = run(5, 5, "ab\025");
  EXPECT_EQ(after.result, -2);
  // After the echo, two steps left reach the start of the field and five spaces wipe it; the
  // cursor stays at its end.
  EXPECT_EQ(after.screen, spaces(5) + backs(5) + "ab" + backs(2) + spaces(5));
}

TEST_F(line_input_test, rub_out) {
  // A field erased back to nothing counts as one never typed in: Enter gives -3, not 0.
  field_run r = run(5, 5, "ab\b\b\r");
  EXPECT_EQ(r.result, -3);
  EXPECT_EQ(r.screen, spaces(5) + backs(5) + "ab" + "\b \b" + "\b \b");

  field_run more = run(5, 5, "a\b\b\r");
  EXPECT_EQ(more.result, -3);
  EXPECT_EQ(more.bells, 1);  // erasing at the start rings the bell
  EXPECT_EQ(more.screen.back(), '\a');
}

TEST_F(line_input_test, accepted_field_is_padded_with_spaces) {
  field_run r = run(5, 5, "abc\r");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.buffer, "abc  ");
  EXPECT_EQ(r.after, "ZZZZ");

  field_run erased = run(5, 5, "abc\bd\r");
  EXPECT_EQ(erased.buffer, "abd  ");
}

TEST_F(line_input_test, full_field_refuses_more) {
  // The sixth key, "f", finds the field full and costs one bell; the five before it stay.
  field_run r = run(5, 5, "abcdef\r");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.buffer, "abcde");
  EXPECT_EQ(r.after, "ZZZZ");
  EXPECT_EQ(r.screen, spaces(5) + backs(5) + "abcde\a");
}

// A key that starts with 0 has its scan code as a second value. Both are consumed for a single
// bell, and the field is not blanked.
TEST_F(line_input_test, refused_keys_ring_the_bell_and_echo_nothing) {
  struct row {
    const char* why;
    std::vector<int> keys;
  };
  const std::vector<row> rows = {
      {"function key", {0, kesta::SCAN_F1, '\r'}},
      {"arrow key", {0, kesta::SCAN_UP, '\r'}},
      {"delete key", {0, kesta::SCAN_DELETE, '\r'}},
      {"DEL", {127, '\r'}},
      {"control character", {1, '\r'}},
      {"lone escape", {27, '\r'}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    field_run f = run(5, 5, r.keys);
    EXPECT_EQ(f.result, -3);
    EXPECT_EQ(f.screen, "\a");
  }
}

TEST_F(line_input_test, fields_longer_than_the_screen_lines_are_written_in_pieces) {
  field_run r = run(5, 100, "x\r");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.screen, spaces(100) + backs(100) + "x");
  EXPECT_EQ(r.buffer, "x" + spaces(99));
}

TEST_F(line_input_test, long_numeric_fields_keep_their_counts) {
  // Past the classic 39 places of the key history.
  std::string digits(45, '7');
  // The sign and 45 digits make 46 characters, and two erasures leave 44. The last "-" is refused
  // because 43 digits still count before it, and 6 spaces fill up the 50.
  field_run r = run(1, 50, "-" + digits + "\b\b-\r");
  EXPECT_EQ(r.bells, 1);
  EXPECT_EQ(r.buffer, "-" + digits.substr(0, 43) + spaces(6));
}

TEST_F(line_input_test, empty_and_negative_lengths_take_nothing) {
  for (int length : {0, -3}) {
    SCOPED_TRACE(length);
    field_run r = run(5, length, "ab\r");
    EXPECT_EQ(r.result, -3);
    EXPECT_EQ(r.screen, "\a\a");
    EXPECT_EQ(r.after, "ZZZZ");
  }
}

TEST_F(line_input_test, types_without_rules_end_the_field_at_a_printable_key) {
  for (int type : {0, 9, -9, 100}) {
    SCOPED_TRACE(type);
    // No Enter is scripted: the "x" itself ends the field, without echo or bell.
    field_run r = run(type, 5, "x");
    EXPECT_EQ(r.result, -3);
    EXPECT_EQ(r.screen, "");
    // The vector is spelled out because a bare brace list would fit both overloads of run(). The
    // erase key does not end the field; the "x" after it does.
    field_run typed = run(type, 5, std::vector<int>{'\b', 'x'});
    EXPECT_EQ(typed.result, -3);
  }
}

struct rule_case {
  int type;
  std::string typed;     // Enter is added
  std::string accepted;  // what the field holds
  long bells;
};

class field_rules_test : public line_input_test {
 protected:
  // Runs each case in a field of 20 places. An empty `accepted` stands for the result -3. A longer
  // one must not pass 20 characters, or the count given to spaces() turns negative and then into a
  // huge size.
  void check(const std::vector<rule_case>& cases) {
    for (const rule_case& c : cases) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " keys " + c.typed);
      field_run r = run(c.type, 20, c.typed + "\r");
      EXPECT_EQ(r.bells, c.bells);
      if (c.accepted.empty()) {
        EXPECT_EQ(r.result, -3);
      } else {
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.buffer, c.accepted + spaces(20 - static_cast<int>(c.accepted.size())));
      }
    }
  }
};

// A sign alone is accepted as a field: no digit has to follow it.
TEST_F(field_rules_test, whole_numbers) {
  check({
      {1, "-12", "-12", 0},
      {1, "+5", "+5", 0},
      {1, "1-", "1", 1},       // a sign only before the digits
      {1, "--1", "-1", 1},     // one sign
      {1, "a1", "1", 1},
      {1, "1.", "1", 1},       // no point
      {2, "42", "42", 0},
      {2, "4 2", "42", 1},
      {1, "-\b-5", "-5", 0},   // erasing the sign allows another
      {1, "1\b-", "-", 0},     // erasing the digit too
  });
}

TEST_F(field_rules_test, numbers_with_a_point) {
  check({
      {8, "1.5", "1.5", 0},
      {8, "1.5.", "1.5", 1},
      {8, "1.-", "1.", 1},
      {8, ".-", ".", 1},       // a point blocks the sign
      {8, "-.5", "-.5", 0},
      {8, "1.\b.", "1.", 0},
  });
}

TEST_F(field_rules_test, amounts_with_a_star) {
  check({
      {4, "*", "*", 0},
      {4, "*1", "*", 1},       // nothing after the star
      {4, "**", "*", 1},
      {4, "1*", "1", 1},       // a star only at the start
      {4, "-1.5", "-1.5", 0},
      {4, "*\b5", "5", 0},
      {6, "*.", "*", 1},
      {6, "2.5", "2.5", 0},
  });
}

// Two separators at most. In "1/2/\b/" the erasure takes the count from 2 to 1, so the last "/"
// fits again.
TEST_F(field_rules_test, dates) {
  check({
      {3, "12/25/86", "12/25/86", 0},
      {3, "12/25/86/", "12/25/86", 1},
      {3, "/1", "1", 1},
      {3, "**/**", "**/**", 0},
      {3, "1*", "1", 1},
      {3, "*1", "*", 1},
      {3, "1.2.3", "1.2.3", 0},
      {3, "1-", "1", 1},
      {3, "1/2/\b/", "1/2/", 0},  // the erased separator is counted back
      {3, "*\b1", "1", 0},
  });
}

// A colon needs a digit before it. In "1\b:" the digit is gone again, so the colon is refused and
// the field ends empty.
TEST_F(field_rules_test, times) {
  check({
      {7, ":1", "1", 1},
      {7, "12:30", "12:30", 0},
      {7, "12:30:", "12:30", 1},
      {7, "1a", "1", 1},
      {7, "1:\b:", "1:", 0},
      {7, "1\b:", "", 1},
  });
}

// The negative types take more than their positive counterparts: type 1 refuses the sign in "1-",
// while type -1 takes "1-5"; type 4 holds one star, type -4 two.
TEST_F(field_rules_test, search_numbers) {
  check({
      {-1, "<5", "<5", 0},
      {-1, "1<", "1", 1},     // comparisons only at the start
      {-1, "1-5", "1-5", 0},
      {-1, "!3", "!3", 0},
      {-1, ">+-", ">+-", 0},
      {-1, ".", "", 1},
      {-2, ">1", ">1", 0},
      {-8, "1.5-2.5", "1.5-2.5", 0},
      {-8, "<.5", "<.5", 0},
      {-4, "**", "**", 0},
      {-4, "1**", "1*", 1},   // stars at positions 0 and 1
      {-4, "***", "**", 1},
      {-6, "*1.5", "*1.5", 0},
  });
}

// The separator limit starts afresh after the minus sign: "1/1/86-2/1/86" has four slashes, two on
// each side. A second minus sign is refused.
TEST_F(field_rules_test, search_times_and_dates) {
  check({
      {-7, "12:30-13:00", "12:30-13:00", 0},
      {-7, "1-2-", "1-2", 1},
      {-7, "<1:00", "<1:00", 0},
      {-7, "1<", "1", 1},
      {-7, "1.", "1", 1},
      {-3, "1/1/86-2/1/86", "1/1/86-2/1/86", 0},
      {-3, "1-2-", "1-2", 1},
      {-3, "-*", "-", 1},     // no star after the minus sign
      {-3, "**/*", "**/*", 0},
      {-3, ">1", ">1", 0},
      {-3, "1-\b-2", "1-2", 0},  // erasing the minus sign allows a new one
  });
}

// Space and "~" are the two ends of the printable ASCII range.
TEST_F(field_rules_test, any_printable_character) {
  check({
      {5, "a b~", "a b~", 0},
      {-5, "!*-", "!*-", 0},
  });
}

// A newline comes back as 13, like Enter. Control characters and DEL are returned without a bell;
// the bell they cause in a whole field comes from read_field.
TEST_F(line_input_test, field_key_returns_enter_back_and_erase) {
  struct row {
    std::vector<int> keys;
    int key;
  };
  const std::vector<row> rows = {
      {{'\r'}, 13}, {{'\n'}, 13}, {{21}, 21}, {{8}, 8}, {{1}, 1}, {{127}, 127},
      {{0, kesta::SCAN_F2}, 0}, {{'x'}, 'x'},
      // A key with the top bit set (the first byte of a UTF-8 character) is
      // refused with the bell, never taken for its low seven bits.
      {{0xC1, 'y'}, 'y'}, {{'x' | 0x80, 0xA9, '\r'}, 13},
  };
  for (const row& r : rows) {
    key_script::keys.assign(r.keys.begin(), r.keys.end());
    EXPECT_EQ(kesta::field_key(5, 0), r.key);
    EXPECT_TRUE(key_script::keys.empty());
    std::size_t refused = 0;
    // One bell for each key above 127: none of them is returned, so the last row gives two bells
    // and then 13.
    for (int key : r.keys) refused += key > 127 ? 1 : 0;
    EXPECT_EQ(screen.take(), std::string(refused, '\a'));
  }
  key_script::keys = {'a', '5'};
  EXPECT_EQ(kesta::field_key(1, 0), '5');  // refused keys are not returned
  EXPECT_EQ(screen.take(), "\a");
}

TEST_F(line_input_test, configured_edit_keys) {
  // SetUp has already started the terminal with the built-in entry, so it is reset first, and the
  // variables are set before term_start reads them.
  kesta::term_reset();
  env.set("TERMCAP", dir.write("caps", "t:Uf=^K:Ub=^A:bc=<L>:\n"));
  env.set("TERM", "t");
  kesta::term_start();

  field_run enter = run(5, 3, "a\013");
  EXPECT_EQ(enter.result, 0);
  EXPECT_EQ(enter.screen, spaces(3) + "<L><L><L>" + "a");

  field_run back = run(5, 3, "ab\b\001");
  EXPECT_EQ(back.result, -2);
  // Each step left is now sent as "<L>". The erasure leaves one character, so the back key needs
  // one "<L>" to reach the start before it blanks the three places.
  EXPECT_EQ(back.screen, spaces(3) + "<L><L><L>" + "ab" + "<L> <L>" + "<L>" + spaces(3));

  // Ctrl-U is now refused like other control characters, while "\r" still ends the field beside
  // the configured ^K.
  field_run ctrl_u = run(5, 3, "\025\r");  // no longer the back key
  EXPECT_EQ(ctrl_u.result, -3);
  EXPECT_EQ(ctrl_u.bells, 1);
}

TEST_F(line_input_test, end_of_input_ends_the_program) {
  // The exit happens in a child process, so the test program goes on. After "a" the script holds
  // no further key, and the next read ends the child with status 1.
  EXPECT_EXIT(
      {
        key_script::keys = {'a'};
        char buffer[4];
        read_field(buffer, 4, 5);
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace kesta_test
