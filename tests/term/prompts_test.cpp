// ask_yes_no and show_status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/prompts.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

using kesta::ask_yes_no;
using kesta::prompt_position;

using prompts_test = terminal_test;

const std::string question = esc("[23;2H") + esc("[K") + "Save? ";
const std::string blank_line = esc("[23;2H") + esc("[K");
std::string typed(char c) { return std::string(" \b") + c; }

struct answer_case {
  const char* keys;
  int answer;
  std::string screen;
};

TEST_F(prompts_test, answers) {
  const std::string message = esc("[24;2H") + esc("[K") + esc("[7m") + "Enter Y or N ->->" +
                              esc("[0m") + esc("[24;2H") + esc("[K");
  const std::vector<answer_case> cases = {
      {"Y\r", 1, question + typed('Y') + blank_line},
      {"y\r", 1, question + typed('y') + blank_line},
      {"N\r", 0, question + typed('N') + blank_line},
      {"n\r", 0, question + typed('n') + blank_line},
      {"\ry\r", 1, question + question + typed('y') + blank_line},  // Enter alone asks again
      {"\025", -2, question + blank_line},                          // the back key
      {"y\025", -2, question + typed('y') + "\b " + blank_line},
      {"x\rkn\r", 0, question + typed('x') + message + question + typed('n') + blank_line},
      {"9\rk[\rkn\r", 0,
       question + typed('9') + message + question + typed('[') + message + question +
           typed('n') + blank_line},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.keys);
    // After a wrong answer, the next key is the one msg_line waits for.
    std::string keys = c.keys;
    key_script::type(keys);
    EXPECT_EQ(ask_yes_no(prompt_position, "Save?"), c.answer);
    EXPECT_EQ(screen.take(), c.screen);
    EXPECT_TRUE(key_script::keys.empty());
    key_script::keys.clear();
  }
}

// A stop and continue during the question (the read says so): the screen
// is painted again from what was kept since the last clearing, the bell
// aside, and the question goes on. Each time the question is asked again,
// what is kept goes back to the first time: it stays one question long.
TEST_F(prompts_test, a_read_after_a_stop_paints_the_question_again) {
  kesta::term_start();
  kesta::clear_screen('a');
  screen.take();
  key_script::keys = {'x', '\r', 'k', 'x', '\r', 'k', 'y', kesta::HOST_KEY_RESUMED, '\r'};
  EXPECT_EQ(ask_yes_no(prompt_position, "Save?"), 1);
  const std::string message = esc("[24;2H") + esc("[K") + esc("[7m") + "Enter Y or N ->->" +
                              esc("[0m") + esc("[24;2H") + esc("[K");
  const std::string kept = esc("[2J") + question + typed('y');
  EXPECT_EQ(screen.take(), question + typed('x') + message + question + typed('x') + message + question +
                               typed('y') + kept + blank_line);
  EXPECT_EQ(kesta::screen_log(), kept + blank_line);
}

TEST_F(prompts_test, show_status_without_status_mode_writes_plain_text) {
  kesta::show_status(prompt_position, "E)dit C)ompile");
  EXPECT_EQ(screen.take(), esc("[23;2H") + "E)dit C)ompile");
}

TEST_F(prompts_test, show_status_in_status_mode) {
  start_with("t:cm=<%d,%d>:ws=<W>:we=<w>:ce=CE:\n", "t");
  kesta::show_status(kesta::screen_pos{0, 1}, "Menu");
  EXPECT_EQ(screen.take(), "<1,0><W>Menu<w>");
}

}  // namespace
}  // namespace kesta_test
