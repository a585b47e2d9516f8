// zet on a real terminal in tmux (80 by 24, the generated capability file):
// what a person sees, that the screen never scrolls, and that every way out
// leaves the terminal as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/tmux_session.h"
#include "zet_fixture.h"

namespace kesta_test {
namespace {

class zet_tmux_test : public zet_test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    fs::copy_file(KESTA_BINARY_DIR "/data/TERMCAP", kesta() / "TERMCAP");
    env["TERM"] = "tmux-256color";
  }

  // A pane that records the terminal's settings, runs zet (its process id
  // in `pid`), says how it ended and records the settings again.
  std::string pane_command(const std::string& arguments = "") {
    std::string line = "exec env -i";
    for (const auto& [name, value] : env) line += " " + shell_quoted(name + "=" + value);
    line += " " + shell_quoted(program) + " " + arguments;
    std::string dir = shell_quoted(folder.path().string());
    write_text(folder.path() / "pane.sh",
               "cd " + shell_quoted(db().string()) + "\nstty -a > " + dir + "/before\n" +
                   "sh -c 'echo $$ > " + folder.path().string() + "/pid; " + line + "'\n" +
                   "status=$?\nstty -a > " + dir + "/after\necho EXIT=$status\nsleep 60\n");
    return "sh " + shell_quoted((folder.path() / "pane.sh").string());
  }

  void expect_terminal_as_it_was() {
    std::string before = read_text(folder.path() / "before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(read_text(folder.path() / "after"), before);
  }

  void signal_zet(const char* name) {
    std::string pid = read_text(folder.path() / "pid");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -" + std::string(name) + " " + pid).c_str()), 0);
  }

  // Waits until zet has taken every signal sent to it (none pending) and
  // sleeps again, at its prompt; false when it has ended or never settles.
  bool zet_settled() {
    std::string pid = read_text(folder.path() / "pid");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    for (int attempt = 0; attempt < 500; ++attempt) {
      std::ifstream status("/proc/" + pid + "/status");
      std::string line;
      char state = '?';
      unsigned long long pending = 0;
      while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0 && line.size() > 7) state = line[7];
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
          pending |= std::stoull(line.substr(7), nullptr, 16);
      }
      if (state == '?' || state == 'Z' || state == 'X') return false;
      if (pending == 0 && state == 'S') return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

// The menu's row: the menu line, and at its right how to leave.
std::string menu_row(const std::string& menu = " [E]dit, [C]ompile, [P]rint") {
  std::string row = menu;
  row.resize(80 - 1 - WAY_OUT.size(), ' ');
  return row + WAY_OUT;
}

const std::regex date_field(
    "[ 123][0-9] (Jax|Fex|Max|Apx|Juy|Jux|Aux|Sex|Ocx|Nox|Dex) [0-9]{4} - [0-2][0-9]:[0-5][0-9]");

TEST_F(zet_tmux_test, menu_and_header_in_both_bracket_styles) {
  install_dictionary(true);
  for (const auto& [datetp, menu_row, name] :
       {std::tuple<const char*, std::string, const char*>{"AM", menu_row(), "[zet]"},
        {"EU", menu_row(" (E)dit, (C)ompile, (P)rint"), "(zet)"}}) {
    SCOPED_TRACE(datetp);
    env["DATETP"] = datetp;
    tmux_session pane(pane_command());
    ASSERT_TRUE(pane.started());
    std::vector<std::string> rows = pane.wait_for("dit, ");
    EXPECT_EQ(trimmed(rows[22]), menu_row);

    pane.keys("e Enter");  // the editor returns at once; the header is painted
    rows = pane.wait_for(name);
    EXPECT_EQ(rows[0].substr(0, 6), std::string(" ") + name);
    EXPECT_EQ(rows[0].substr(25, 30), "Thirty characters of a title!!");
    EXPECT_TRUE(std::regex_match(rows[0].substr(60, 19), date_field)) << rows[0];
    EXPECT_EQ(trimmed(rows[1]), std::string(36, ' ') + "ZET menu");
    EXPECT_EQ(trimmed(rows[22]), menu_row);

    pane.keys("C-u");
    rows = pane.wait_for("EXIT=");
    EXPECT_NE(tmux_session::joined(rows).find("EXIT=0"), std::string::npos);
    expect_terminal_as_it_was();
  }
}

// The help key's wait reads a line: neither what is typed nor its Enter is
// echoed, and the screen does not scroll.
TEST_F(zet_tmux_test, help_at_the_message_line_leaves_the_screen_in_place) {
  install_dictionary(true);
  tmux_session pane(pane_command());
  ASSERT_TRUE(pane.started());
  pane.wait_for("[E]dit");
  pane.keys("e Enter");
  std::vector<std::string> before = pane.wait_for("[zet]");
  pane.keys("Enter");
  std::vector<std::string> rows = pane.wait_for("M1604 ->->");
  EXPECT_EQ(rows[0], before[0]);
  pane.keys("?");
  rows = pane.wait_for("M1607 ->->");
  pane.keys("a b c Enter");
  rows = pane.wait_until("the message line blank again", [](const std::vector<std::string>& r) {
    return trimmed(r[23]).empty();
  });
  EXPECT_EQ(rows[0], before[0]);
  EXPECT_EQ(rows[1], before[1]);
  EXPECT_EQ(trimmed(rows[22]), menu_row());
  EXPECT_EQ(tmux_session::joined(rows).find("abc"), std::string::npos) << "nothing echoed";
  // The rest of the line was not taken for menu keys.
  pane.keys("C-u");
  rows = pane.wait_for("EXIT=");
  EXPECT_NE(tmux_session::joined(rows).find("EXIT=0"), std::string::npos) << tmux_session::joined(rows);
}

// What a command zet ran wrote, down to the last row, scrolls the screen:
// the header, the menu row and the message are whole again before the key
// that ends the message.
TEST_F(zet_tmux_test, the_screen_is_whole_again_after_a_command_that_wrote_on_it) {
  install_dictionary(true);
  write_text(db() / "fields.zet", "source\n");
  struct row {
    const char* why;
    std::string zetc;      // the compiler's script; empty: none on PATH
    const char* message;
  } rows[] = {
      {"a compiler that is not found: the shell says so", "", "M1603 ->->"},
      {"a compiler that writes lines on the terminal", "i=0; while [ $i -lt 30 ]; do echo line $i; i=$((i+1)); done\n",
       "M1601 ->->"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    fs::remove(bin() / "zetc");
    if (!r.zetc.empty()) write_script(bin() / "zetc", r.zetc);
    tmux_session pane(pane_command());
    ASSERT_TRUE(pane.started());
    std::vector<std::string> before = pane.wait_for("[E]dit");
    pane.keys("c Enter");
    std::vector<std::string> rows_now = pane.wait_for(r.message);
    // The header, but for its clock, whose minute may have turned meanwhile.
    EXPECT_EQ(rows_now[0].substr(0, 60), before[0].substr(0, 60));
    EXPECT_EQ(rows_now[1], before[1]);
    EXPECT_EQ(trimmed(rows_now[22]), menu_row());
    for (int i = 2; i < 22; ++i) EXPECT_EQ(trimmed(rows_now[static_cast<std::size_t>(i)]), "") << "row " << i;
    pane.keys("k C-u");
    EXPECT_NE(tmux_session::joined(pane.wait_for("EXIT=")).find("EXIT=0"), std::string::npos);
  }
}

// A window smaller than the terminal's entry: one line with both sizes and
// status 1, before anything is painted; a window made larger while the menu
// runs is painted again whole.
TEST_F(zet_tmux_test, a_small_window_is_refused_and_a_resize_is_repainted) {
  install_dictionary(true);
  // Short of the entry in both sizes, or in one of them only.
  for (const auto& [columns, rows] : {std::pair{60, 20}, {79, 24}, {80, 23}}) {
    std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    SCOPED_TRACE(size);
    tmux_session pane(pane_command(), columns, rows);
    ASSERT_TRUE(pane.started());
    std::string shown;   // the rows run together: the line wraps at the window's width
    for (const std::string& row : pane.wait_for("EXIT=")) shown += row;
    EXPECT_NE(shown.find("zet: the window is " + size +
                         ", smaller than the 80x24 of the terminal type tmux-256color: make"),
              std::string::npos) << shown;
    EXPECT_NE(shown.find("EXIT=1"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("[E]dit"), std::string::npos) << "nothing painted";
    EXPECT_FALSE(fs::exists(db() / "kesta.db")) << "nothing copied";
  }
  tmux_session pane(pane_command());
  ASSERT_TRUE(pane.started());
  std::vector<std::string> before = pane.wait_for("[E]dit");
  // What was scribbled on the screen is gone once the window has a new size.
  pane.scribble("\x1b[5;5HSCRIBBLED");
  pane.wait_for("SCRIBBLED");
  pane.resize(90, 26);
  pane.wait_until("the screen painted again", [&](const std::vector<std::string>& r) {
    return r[0].substr(0, 60) == before[0].substr(0, 60) && trimmed(r[22]) == menu_row() &&
           tmux_session::joined(r).find("SCRIBBLED") == std::string::npos;
  });
  pane.keys("C-u");
  EXPECT_NE(tmux_session::joined(pane.wait_for("EXIT=")).find("EXIT=0"), std::string::npos);
}

TEST_F(zet_tmux_test, every_way_out_leaves_the_terminal_as_it_was) {
  program = ZET_QUICK;   // the reported failure would wait out the pause
  struct row {
    const char* why;
    std::string arguments;
    const char* keys;    // sent once the menu is shown; none: wait for the end
    const char* signal;  // sent once the menu is shown
    const char* exit;
  };
  const row rows[] = {
      {"the back key", "", "C-u", nullptr, "EXIT=0"},
      {"a second argument beginning with 1", "XYZ 1", nullptr, nullptr, "EXIT=1"},
      {"SIGTERM while a key is awaited", "", nullptr, "TERM", "EXIT=143"},
      {"SIGHUP while a key is awaited", "", nullptr, "HUP", "EXIT=129"},
      {"a reported failure", "", "e Enter", nullptr, "EXIT=99"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    bool failure = std::string(r.exit) == "EXIT=99";
    if (failure) {
      // The editor empties the dictionary, which zet holds open since its
      // first screen: the header after it cannot be read.
      write_script(bin() / "editor", ": > " + shell_quoted((db() / "kesta.db").string()) + "\n");
      write_text(db() / "errlog", "");
    }
    tmux_session pane(pane_command(r.arguments));
    ASSERT_TRUE(pane.started());
    if (r.keys != nullptr || r.signal != nullptr) {
      pane.wait_for("[E]dit");
      if (r.keys != nullptr) pane.keys(r.keys);
      if (r.signal != nullptr) signal_zet(r.signal);
    }
    std::vector<std::string> seen = pane.wait_for("EXIT=");
    EXPECT_NE(tmux_session::joined(seen).find(r.exit), std::string::npos) << tmux_session::joined(seen);
    expect_terminal_as_it_was();
    if (failure) {
      EXPECT_NE(read_text(db() / "errlog").find("Program: zet"), std::string::npos);
    }
  }
}

// A signal at each prompt: SIGTERM and SIGHUP end zet as they would any
// program, with the terminal put back; the interrupt is ignored at every
// prompt, and zet goes on waiting there.
TEST_F(zet_tmux_test, a_signal_at_any_prompt_leaves_the_terminal_as_it_was) {
  install_dictionary(true);
  write_text(db() / "fields.zet", "record A\nend\n");
  env["zetc_status"] = "1";   // the compiler finds errors: the two questions follow
  struct prompt {
    const char* why;
    std::vector<std::pair<const char*, const char*>> steps;   // keys, then what is shown
  };
  const prompt prompts[] = {
      {"the menu", {{nullptr, "[E]dit"}}},
      {"the message after a failed Compile", {{nullptr, "[E]dit"}, {"c Enter", "M1600 ->->"}}},
      {"the question of the error file",
       {{nullptr, "[E]dit"}, {"c Enter", "M1600 ->->"}, {"Enter", "the ZET error file: zet.err? <y/n>"}}},
      {"the question of the source file",
       {{nullptr, "[E]dit"}, {"c Enter", "M1600 ->->"}, {"Enter", "the ZET error file: zet.err? <y/n>"},
        {"n Enter", "the ZET source file: fields.zet? <y/n>"}}},
  };
  const struct {
    const char* name;
    const char* exit;   // nullptr: ignored
  } signals[] = {{"TERM", "EXIT=143"}, {"HUP", "EXIT=129"}, {"INT", nullptr}};
  for (const prompt& p : prompts) {
    for (const auto& sig : signals) {
      SCOPED_TRACE(std::string(p.why) + ", SIG" + sig.name);
      tmux_session pane(pane_command());
      ASSERT_TRUE(pane.started());
      std::vector<std::string> shown;
      for (const auto& [keys, text] : p.steps) {
        if (keys != nullptr) pane.keys(keys);
        shown = pane.wait_for(text);
      }
      signal_zet(sig.name);
      if (sig.exit == nullptr) {
        // Still at the prompt, waiting, once the signal is taken; then a
        // signal that ends it.
        EXPECT_TRUE(zet_settled()) << "zet ended or kept the signal pending";
        std::vector<std::string> now = pane.rows();
        EXPECT_EQ(now, shown) << tmux_session::joined(now);
        signal_zet("TERM");
      }
      std::vector<std::string> seen = pane.wait_for("EXIT=");
      EXPECT_NE(tmux_session::joined(seen).find(sig.exit != nullptr ? sig.exit : "EXIT=143"), std::string::npos)
          << tmux_session::joined(seen);
      expect_terminal_as_it_was();
    }
  }
}

// The README's first command, without its package check and build, on a
// fresh folder deeper than 200 characters: the demo is set up, the first
// screen is the header, the menu and the way out, with nothing of the shell
// left, and Print reaches the demo's print command.
TEST_F(zet_tmux_test, the_first_command_opens_zet_on_a_fresh_demo) {
  fs::path demo = folder.path() / "fresh";
  while (demo.string().size() <= 200) demo /= "deeper_directory";
  demo /= "demo";
  std::string command = shell_quoted(KESTA_SOURCE_DIR "/run") + " --no-build --build " +
                        shell_quoted(KESTA_BINARY_DIR) + " --demo " + shell_quoted(demo.string()) +
                        "; echo EXIT=$?; sleep 60";
  tmux_session pane(command);
  ASSERT_TRUE(pane.started());
  std::vector<std::string> rows = pane.wait_for("[E]dit");
  std::string screen = tmux_session::joined(rows);
  EXPECT_EQ(rows[0].substr(0, 6), " [zet]") << screen;
  EXPECT_NE(rows[0].find("Kesta Relational Database System"), std::string::npos) << screen;
  EXPECT_EQ(trimmed(rows[1]), std::string(30, ' ') + "ZET Field Source Menu") << screen;
  for (int row = 2; row < 24; ++row) {
    if (row == 22) continue;
    EXPECT_EQ(trimmed(rows[row]), "") << "row " << row << "\n" << screen;
  }
  EXPECT_EQ(trimmed(rows[22]), menu_row()) << screen;
  EXPECT_EQ(read_bytes(demo / "kesta.db"), read_bytes(KESTA_BINARY_DIR "/data/kesta.db"));
  EXPECT_TRUE(fs::exists(demo / "errlog"));
  // What the print command writes stays until a key.
  pane.keys("p Enter");
  pane.wait_for("The print command has ended; its output, if any, is above ->->");
  EXPECT_NE(read_text(demo / "printed.txt").find("==== fields.zet"), std::string::npos);
  pane.keys("Enter");
  rows = pane.wait_until("the menu again", [](const std::vector<std::string>& r) {
    return trimmed(r[23]).empty() && trimmed(r[22]) == menu_row();
  });
  EXPECT_EQ(rows[0].substr(0, 6), " [zet]") << tmux_session::joined(rows);
  pane.keys("C-u");
  rows = pane.wait_for("EXIT=");
  EXPECT_NE(tmux_session::joined(rows).find("EXIT=0"), std::string::npos) << tmux_session::joined(rows);
}

// A terminal type the build did not describe, but the host does, is
// described for the demo on the way: zet opens instead of refusing it.
TEST_F(zet_tmux_test, the_first_command_describes_a_terminal_type_the_build_has_not) {
  const std::string type = "xterm-color";
  if (std::system(("infocmp " + type + " >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "the host does not describe " << type;
  ASSERT_EQ(read_text(KESTA_BINARY_DIR "/data/TERMCAP").find("\n" + type + "|"), std::string::npos);
  fs::path demo = folder.path() / "demo";
  tmux_session pane("TERM=" + type + " " + shell_quoted(KESTA_SOURCE_DIR "/run") +
                    " --no-build --build " + shell_quoted(KESTA_BINARY_DIR) + " --demo " +
                    shell_quoted(demo.string()) + "; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(pane.started());
  std::vector<std::string> rows = pane.wait_for("[E]dit");
  EXPECT_EQ(trimmed(rows[22]), menu_row()) << tmux_session::joined(rows);
  EXPECT_NE(read_text(demo / "TERMCAP").find("\n" + type + "|"), std::string::npos);
  pane.keys("C-u");
  rows = pane.wait_for("EXIT=");
  EXPECT_NE(tmux_session::joined(rows).find("EXIT=0"), std::string::npos) << tmux_session::joined(rows);
}

}  // namespace
}  // namespace kesta_test
