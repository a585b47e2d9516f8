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
#include "term_fixture.h"

namespace kesta_test {
namespace {

const std::string generated_file = KESTA_BINARY_DIR "/data/TERMCAP";

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class tmux_session {
 public:
  explicit tmux_session(const std::string& command) {
    socket_ = unique_name("kesta_term");
    capture_ = (dir_.path() / "pane").string();
    ok_ = tmux("-f /dev/null new-session -d -s demo -x 80 -y 24 " + shell_quoted(command)) == 0;
  }
  ~tmux_session() { tmux("kill-server"); }

  bool started() const { return ok_; }

  void keys(const std::string& arguments) { tmux("send-keys -t demo " + arguments); }

  // The pane's rows; with `escapes`, with its attributes as escape sequences.
  std::vector<std::string> rows(bool escapes = false) {
    if (tmux(std::string("capture-pane -p -t demo") + (escapes ? " -e" : "") + " > " +
             shell_quoted(capture_)) != 0)
      return {};
    return read_lines(capture_);
  }

  // Waits until `ready` holds for the rows; the rows at that moment. Keys are
  // sent only while the program waits for them, so that none arrives while
  // the terminal is out of its single-key mode.
  template <typename Ready>
  std::vector<std::string> wait_until(const char* what, Ready ready, bool escapes = false) {
    std::vector<std::string> seen;
    for (int attempt = 0; attempt < 300; ++attempt) {
      seen = rows(escapes);
      if (seen.size() >= 24 && ready(seen)) return seen;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the screen never showed " << what << "\n" << joined(seen);
    return std::vector<std::string>(24);
  }

  std::vector<std::string> wait_for(const std::string& text, bool escapes = false) {
    return wait_until(text.c_str(), [&](const std::vector<std::string>& rows) {
      for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
      return false;
    }, escapes);
  }

  static std::string joined(const std::vector<std::string>& rows) {
    std::ostringstream out;
    for (std::size_t i = 0; i < rows.size(); ++i) out << i << ": " << rows[i] << "\n";
    return out.str();
  }

 private:
  int tmux(const std::string& arguments) {
    return std::system(("tmux -L " + socket_ + " " + arguments + " 2>/dev/null").c_str());
  }

  scratch_dir dir_;
  std::string socket_;
  std::string capture_;
  bool ok_ = false;
};

TEST(tmux_screen, a_person_sees_the_right_screen) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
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
