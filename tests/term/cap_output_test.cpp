// Cursor addressing and padding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/cap_output.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

// Puts back the module variables that start-up would set.
class cap_output_test : public testing::Test {
 protected:
  // One test points up_string at a string local to its body, which is gone by now; left set, the
  // pointer would reach the next tgoto call.
  void TearDown() override {
    kesta::up_string = nullptr;
    kesta::bc_string = nullptr;
    kesta::pad_char = '\0';
    kesta::line_speed = 0;
  }
};

// Column comes before line, the order of tgoto's arguments, although a plain cm sends the line
// first. A null `up` or `bc` means that the terminal has none.
struct tgoto_case {
  const char* why;
  const char* cm;
  int column;
  int line;
  const char* up;
  const char* bc;
  std::string result;
};

TEST_F(cap_output_test, tgoto_expands_every_conversion) {
  const std::string ansi = "\033[%i%d;%dH";
  const std::string bad = "tgoto: Bad cm string.";
  const std::vector<tgoto_case> cases = {
      {"ansi, origin", ansi.c_str(), 0, 0, nullptr, nullptr, "\033[1;1H"},
      {"ansi, message line", ansi.c_str(), 1, 23, nullptr, nullptr, "\033[24;2H"},
      {"ansi, three digits", ansi.c_str(), 99, 123, nullptr, nullptr, "\033[124;100H"},
      {"line first", "%d,%d", 5, 7, nullptr, nullptr, "7,5"},
      {"%r sends the column first", "%r%d,%d", 5, 7, nullptr, nullptr, "5,7"},
      {"%2 and %3", "%2;%3", 5, 7, nullptr, nullptr, "07;005"},
      {"%3 of a three-digit value", "%3", 0, 123, nullptr, nullptr, "123"},
      {"%% and plain text", "a%%b%d", 0, 3, nullptr, nullptr, "a%b3"},
      {"%+ adds a character", "%+ %+ ", 2, 3, nullptr, nullptr, "#\""},
      {"%i adds one to both sides", "%i%.%.", 2, 3, nullptr, nullptr, "\004\003"},
      {"line 0 and column 9 avoided", "%.%.", 9, 0, "\033[A", nullptr,
       "\001\013\033[A\b\b"},
      {"without up the line goes unchanged", "%.%.", 20, 4, nullptr, nullptr, "\004\024"},
      {"line 10 and 9 with up", "%.%r%.", 0, 10, "U", "B", std::string("\013\001UB")},
      {"line 9 with up steps twice", "%.", 0, 9, "U", nullptr, "\013UU"},
      {"column 4 with bc", "%r%.%.", 4, 5, nullptr, "\033[D", "\005\005\033[D"},
      {"%+ result avoided too", "%r%+\001%.", 3, 1, nullptr, nullptr, "\005\001\b"},
      {"unknown conversion", "\033[%x", 1, 1, nullptr, nullptr, bad},
      {"% at the end", "abc%", 1, 1, nullptr, nullptr, bad},
      {"%+ at the end", "abc%+", 1, 1, nullptr, nullptr, bad},
      {"null string", nullptr, 1, 1, nullptr, nullptr, bad},
  };
  for (const tgoto_case& c : cases) {
    SCOPED_TRACE(c.why);
    // tgoto reads both from module variables, so each row sets them, null included, or the row
    // before would show through.
    kesta::up_string = c.up;
    kesta::bc_string = c.bc;
    EXPECT_EQ(std::string(kesta::tgoto(c.cm, static_cast<std::int16_t>(c.column),
                                       static_cast<std::int16_t>(c.line))),
              c.result);
  }
}

TEST_F(cap_output_test, tgoto_keeps_long_results_whole) {
  std::string cm;
  for (int i = 0; i < 20; ++i) cm += "%d";
  // Conversions go on alternating between line and column past the first two, so twenty give
  // "200100" ten times, 60 characters.
  EXPECT_EQ(std::string(kesta::tgoto(cm.c_str(), 100, 200)),
            [] {
              std::string s;
              for (int i = 0; i < 10; ++i) s += "200100";
              return s;
            }());
  std::string up(30, 'u');
  kesta::up_string = up.c_str();
  EXPECT_EQ(std::string(kesta::tgoto("%.", 0, 9)), "\013" + up + up);
}

std::string sent;
// Stands in for the output routine: cap_puts passes it each character, padding included, and the
// test compares what has gathered in `sent`.
int record(int c) {
  sent += static_cast<char>(c);
  return c;
}

// The number leading `string` is a delay in milliseconds; a "*" after it multiplies the delay by
// `affected`.
struct pad_case {
  const char* string;
  int affected;
  int speed;
  char pad;
  std::string bytes;
};

TEST_F(cap_output_test, cap_puts_sends_the_string_then_its_padding) {
  const std::string nul(1, '\0');
  auto pads = [](int n, char c) { return std::string(static_cast<std::size_t>(n), c); };
  const std::vector<pad_case> cases = {
      {"20abc", 1, 13, '\0', "abc" + pads(20, '\0')},
      {"5.5x", 1, 13, 'P', "x" + pads(6, 'P')},       // rounded to the nearest
      {"1.25x", 1, 13, 'P', "x" + pads(1, 'P')},      // one decimal counts
      {".5x", 1, 13, 'P', "x" + pads(1, 'P')},
      {"3*x", 1, 13, 'P', "x" + pads(3, 'P')},
      {"3*x", 4, 13, 'P', "x" + pads(12, 'P')},
      {"x", 1, 13, 'P', "x"},
      {"0x", 1, 13, 'P', "x"},
      {"20x", 1, 9, 'P', "x" + pads(2, 'P')},         // 200 tenths at 83 per character
      {"20x", 1, 0, 'P', "x"},                        // speeds outside 1 to 13 never pad
      {"20x", 1, 14, 'P', "x"},
      {"12", 1, 13, 'P', pads(12, 'P')},
  };
  for (const pad_case& c : cases) {
    SCOPED_TRACE(c.string);
    kesta::line_speed = static_cast<std::int16_t>(c.speed);
    kesta::pad_char = c.pad;
    sent.clear();
    kesta::cap_puts(c.string, c.affected, record);
    EXPECT_EQ(sent, c.bytes);
  }
  sent.clear();
  kesta::cap_puts(nullptr, 1, record);
  EXPECT_EQ(sent, "");
}

// Line speeds 1 to 13 are the baud rates below; a character is 10 bits, so
// it takes 100000 / baud tenths of a millisecond, cut to a whole number.
TEST(char_time_table, one_character_at_each_baud_rate) {
  // Speed i belongs to baud[i - 1], as speed 0 has no rate. For speed 9, 100000 / 1200 is 83.3,
  // stored as 83.
  const double baud[] = {50, 75, 110, 134.5, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600};
  ASSERT_EQ(kesta::LINE_SPEEDS, 14);
  EXPECT_EQ(kesta::char_time_table[0], 0) << "speed 0 never pads";
  for (int i = 1; i < kesta::LINE_SPEEDS; ++i)
    EXPECT_EQ(kesta::char_time_table[i], static_cast<int>(100000 / baud[i - 1])) << baud[i - 1];
}

TEST(term_putc, writes_to_the_screen_stream) {
  captured_stream screen;
  kesta::term_out = screen.file();
  kesta::term_putc('A');
  kesta::term_putc(0x1B);
  EXPECT_EQ(screen.take(), "A\033");
  // The stream is local to this test, and no fixture resets term_out here, so the pointer must go
  // before the stream does.
  kesta::term_out = nullptr;
}

}  // namespace
}  // namespace kesta_test
