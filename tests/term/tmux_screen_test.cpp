// What a person sees: the demo program in tmux under a generated terminal
// type, driven with send-keys and read back with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_run.h"
#include "support/tmux_session.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

const std::string generated_file = KESTA_BINARY_DIR "/data/TERMCAP";

TEST(tmux_screen, a_person_sees_the_right_screen) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  std::string command = "env -u KESTA TERM=tmux-256color TERMCAP=" + generated_file + " " +
                        TERM_SCREEN_DEMO + "; echo EXIT=$?; sleep 60";
  tmux_session pane(command);
  ASSERT_TRUE(pane.started());

  pane.wait_for("Name:");
  // Backspace erases, an arrow key is refused, Enter ends the field.
  pane.keys("a b c BSpace d Left Enter");
  std::vector<std::string> rows = pane.wait_for("Continue?");
  EXPECT_EQ(trimmed(rows[2]), "Name: abd");
  EXPECT_EQ(trimmed(rows[4]), "Got [abd       ] 0");
  EXPECT_EQ(trimmed(rows[22]), " Status line");
  EXPECT_EQ(trimmed(rows[6]), "Continue?");

  pane.keys("x Enter");
  rows = pane.wait_for("Enter Y or N ->->", true);
  // In standout: reverse video on the message line.
  EXPECT_NE(rows[23].find("\033[7m"), std::string::npos) << tmux_session::joined(rows);
  EXPECT_NE(rows[23].find("Enter Y or N ->->"), std::string::npos);

  pane.keys("k");
  pane.wait_until("the question asked again", [](const std::vector<std::string>& r) {
    return trimmed(r[23]).empty() && trimmed(r[6]) == "Continue?";
  });
  pane.keys("y Enter");
  rows = pane.wait_for("All done ->->");
  EXPECT_EQ(trimmed(rows[6]), "");  // the question line is left blank

  pane.keys("q");
  rows = pane.wait_for("EXIT=");
  EXPECT_EQ(trimmed(rows[23]), "");  // the message line is blank again
  EXPECT_EQ(trimmed(rows[8]).substr(0, 5), "End 1");
  bool exited_well = false;
  for (const std::string& row : rows) exited_well = exited_well || row.find("EXIT=0") != std::string::npos;
  EXPECT_TRUE(exited_well) << tmux_session::joined(rows);
}

}  // namespace
}  // namespace kesta_test
