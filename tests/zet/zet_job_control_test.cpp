// zet stopped and continued by the job control of a real shell (bash in
// tmux, 80 by 24): after fg the terminal is in the read's mode again and the
// screen is what zet had on it, at the menu, a message, a question and the
// help wait, for a stop from the outside (SIGTSTP) and one that cannot be
// caught (SIGSTOP); then every key does what it did before the stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/tmux_session.h"
#include "zet_fixture.h"

namespace kesta_test {
namespace {

class zet_job_control_test : public zet_test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
    fs::copy_file(KESTA_BINARY_DIR "/data/TERMCAP", kesta() / "TERMCAP");
    env["TERM"] = "tmux-256color";
    install_dictionary(true);
    write_text(db() / "fields.zet", "record A\nend\n");
    env["zetc_status"] = "1";  // Compile finds errors: the questions follow
  }

  // An interactive bash with job control; `sh start.sh` in it runs zet in
  // the foreground, its process id in `pid` and its terminal in `tty`.
  std::string shell_command() {
    std::string line = "exec env -i";
    for (const auto& [name, value] : env) line += " " + shell_quoted(name + "=" + value);
    line += " " + shell_quoted(program);
    std::string dir = folder.path().string();
    write_text(folder.path() / "start.sh", "cd " + shell_quoted(db().string()) + "\necho $$ > " +
                                               shell_quoted(dir + "/pid") + "\ntty > " +
                                               shell_quoted(dir + "/tty") + "\n" + line + "\n");
    return "env -i PATH=/usr/bin:/bin TERM=tmux-256color PS1='READY> ' bash --norc --noprofile -i";
  }

  std::string from_file(const char* name) {
    std::string text = read_text(folder.path() / name);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // The local modes of zet's terminal, as stty shows them.
  std::string terminal_modes() {
    child_result result = run_child("stty -a -F " + shell_quoted(from_file("tty")), folder.path());
    return result.out;
  }

  void type_line(tmux_session& pane, const std::string& text) {
    pane.keys("-l " + shell_quoted(text));
    pane.keys("Enter");
  }
};

bool shows(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(zet_job_control_test, after_fg_the_screen_and_every_key_are_as_before_the_stop) {
  struct place {
    const char* why;
    std::vector<std::pair<const char*, const char*>> steps;  // keys, then what is shown
    const char* key;        // after fg: the key that must work as before
    const char* then;       // and what it shows
  };
  const place places[] = {
      {"the menu", {}, "C-u", "READY>"},
      {"the menu, Esc", {}, "Escape", "READY>"},
      {"the menu, Enter alone", {}, "Enter", "M1604 ->->"},
      {"the menu, a choice", {}, "c Enter", "M1600 ->->"},
      {"a message", {{"Enter", "M1604 ->->"}}, "x", nullptr},
      {"the help wait", {{"Enter", "M1604 ->->"}, {"?", "M1607 ->->"}},
       "Enter", nullptr},
      {"a question", {{"c Enter", "M1600 ->->"}, {"Enter", "the ZET error file: zet.err? <y/n>"}}, "n Enter",
       "the ZET source file: fields.zet? <y/n>"},
  };
  for (const char* stop : {"TSTP", "STOP"}) {
    for (const place& p : places) {
      SCOPED_TRACE(std::string(p.why) + ", SIG" + stop);
      fs::remove(folder.path() / "pid");
      tmux_session pane(shell_command());
      ASSERT_TRUE(pane.started());
      pane.wait_for("READY>");
      type_line(pane, "sh " + (folder.path() / "start.sh").string());
      std::vector<std::string> before = pane.wait_for("[E]dit");
      for (const auto& [keys, text] : p.steps) {
        pane.keys(keys);
        before = pane.wait_for(text);
      }
      ASSERT_EQ(std::system(("kill -" + std::string(stop) + " " + from_file("pid")).c_str()), 0);
      pane.wait_for("Stopped");
      type_line(pane, "fg");
      pane.wait_until("the screen zet had", [&](const std::vector<std::string>& rows) { return rows == before; });
      std::string modes = terminal_modes();
      EXPECT_NE(modes.find("-icanon"), std::string::npos) << modes;
      EXPECT_NE(modes.find("-echo "), std::string::npos) << modes;
      EXPECT_NE(modes.find("-isig"), std::string::npos) << modes;

      pane.keys(p.key);
      if (p.then != nullptr) {
        pane.wait_for(p.then);
      } else {
        // The message or the help wait ends at the one key; the menu is back.
        pane.wait_until("the message line blank again", [](const std::vector<std::string>& rows) {
          return rows[23].find_first_not_of(' ') == std::string::npos && shows(rows, "[E]dit");
        });
      }
      if (!shows(pane.rows(), "READY>")) {
        // Back to the menu (past a message, or the questions), each key once
        // what it answers is shown; then leave.
        auto message_gone = [](const std::vector<std::string>& rows) {
          return rows[23].find("->->") == std::string::npos;
        };
        if (shows(pane.rows(), "M1600 ->->")) {
          pane.keys("x");
          pane.wait_for("zet.err? <y/n>");
          pane.keys("n Enter");
          pane.wait_for("fields.zet? <y/n>");
        }
        if (shows(pane.rows(), "M1604 ->->")) {
          pane.keys("x");
          pane.wait_until("the message gone", message_gone);
        }
        if (shows(pane.rows(), "fields.zet? <y/n>")) pane.keys("n Enter");
        pane.wait_until("the menu", [&](const std::vector<std::string>& rows) {
          return message_gone(rows) && shows(rows, "[E]dit");
        });
        pane.keys("Escape");
        pane.wait_for("READY>");
      }
      type_line(pane, "echo EXIT=$?");
      pane.wait_for("EXIT=0");
    }
  }
}

}  // namespace
}  // namespace kesta_test
