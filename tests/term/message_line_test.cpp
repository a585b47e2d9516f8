// The message line: standout text, the wait for a key, the help key.
#include <gtest/gtest.h>

#include <string>

#include "term/message_line.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

using kesta::msg_line;
using kesta::msg_position;

using message_line_test = terminal_test;

// The bytes of showing `text` at the message line with the built-in entry.
std::string shown(const std::string& text) {
  return esc("[24;2H") + esc("[K") + esc("[7m") + text + " ->->" + esc("[0m");
}
const std::string cleared = esc("[24;2H") + esc("[K");

TEST_F(message_line_test, any_key_ends_the_display) {
  struct row {
    const char* why;
    std::deque<int> keys;
  };
  const row rows[] = {
      {"a letter", {'x'}},
      {"Enter", {'\r'}},
      {"a function key is one key", {0, kesta::SCAN_F1}},
      {"the end of the input", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    key_script::keys = r.keys;
    key_script::keys.push_back('z');  // must stay unread
    msg_line(msg_position, "Compiled.");
    EXPECT_EQ(screen.take(), shown("Compiled.") + cleared);
    if (!r.keys.empty()) {
      EXPECT_EQ(key_script::keys, std::deque<int>{'z'});
    }
    key_script::keys.clear();
  }
}

TEST_F(message_line_test, help_key_shows_the_help_text_and_waits_for_one_byte) {
  key_script::keys = {'?', '?'};
  key_script::bytes = {'\n', 'q'};
  msg_line(msg_position, "Errors found");
  EXPECT_EQ(screen.take(), shown("Errors found") +
                               shown("There is no additional information available.") + cleared);
  // The second wait is one ordinary byte read, not a key.
  EXPECT_EQ(key_script::keys, std::deque<int>{'?'});
  EXPECT_EQ(key_script::bytes, std::deque<int>{'q'});
}

TEST_F(message_line_test, failing_byte_read_ends_the_help_wait) {
  key_script::keys = {'?'};
  msg_line(msg_position, "M");
  EXPECT_EQ(screen.take(),
            shown("M") + shown("There is no additional information available.") + cleared);
}

TEST_F(message_line_test, long_texts_are_written_whole) {
  const std::string text(200, 'w');
  key_script::keys = {'k'};
  msg_line(kesta::screen_pos{5, 2}, text.c_str());
  EXPECT_EQ(screen.take(), esc("[3;6H") + esc("[K") + esc("[7m") + text + " ->->" + esc("[0m") +
                               esc("[3;6H") + esc("[K"));
}

// A wrap on the screen's last row would scroll the screen: there the text
// stops before the last column, marker included.
TEST_F(message_line_test, texts_on_the_last_row_end_before_its_last_column) {
  const std::string text(200, 'w');
  key_script::keys = {'k'};
  msg_line(msg_position, text.c_str());
  EXPECT_EQ(screen.take(), shown(text.substr(0, 73)) + cleared);
  key_script::keys = {'k'};
  const std::string fits(73, 'f');
  msg_line(msg_position, fits.c_str());
  EXPECT_EQ(screen.take(), shown(fits) + cleared);
}

TEST_F(message_line_test, terminal_without_standout_shows_plain_text) {
  env.set("TERMCAP", dir.write("caps", "t:cm=<%d,%d>:ce=CE:\n"));
  env.set("TERM", "t");
  key_script::keys = {'k'};
  msg_line(msg_position, "Hi");
  EXPECT_EQ(screen.take(), "<23,1>CEHi ->-><23,1>CE");
}

}  // namespace
}  // namespace kesta_test
