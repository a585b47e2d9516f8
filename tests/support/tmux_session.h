// A program in a private tmux server, 80 columns by 24 rows: keys go in with
// send-keys, rows come back with capture-pane.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_run.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {

inline bool tmux_installed() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class tmux_session {
 public:
  explicit tmux_session(const std::string& command, int columns = 80, int rows = 24) : rows_(rows) {
    socket_ = unique_name("kesta_tmux");
    capture_ = (dir_.path() / "pane").string();
    ok_ = tmux("-f /dev/null new-session -d -s demo -x " + std::to_string(columns) + " -y " +
               std::to_string(rows) + " " + shell_quoted(command)) == 0;
  }

  // Text written on the pane's terminal from outside, as another program
  // (a wall message) scribbles over the screen.
  void scribble(const std::string& text) {
    tmux("run-shell -t demo " + shell_quoted("printf '%s' " + shell_quoted(text) + " > #{pane_tty}"));
  }

  // The window made another size, as a person drags it.
  void resize(int columns, int rows) {
    rows_ = rows;
    tmux("resize-window -t demo -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  ~tmux_session() { tmux("kill-server"); }
  tmux_session(const tmux_session&) = delete;
  tmux_session& operator=(const tmux_session&) = delete;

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
      if (seen.size() >= static_cast<std::size_t>(rows_) && ready(seen)) return seen;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the screen never showed " << what << "\n" << joined(seen);
    return std::vector<std::string>(static_cast<std::size_t>(rows_));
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

  temp_dir dir_{"kesta_tmux"};
  std::string socket_;
  std::string capture_;
  bool ok_ = false;
  int rows_ = 24;
};

}  // namespace kesta_test
