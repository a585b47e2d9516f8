// Edit, Compile and Print: each runs an outside program on the source file.
#include "menu_choices.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/command_runner.h"
#include "cmd/print_spooler.h"
#include "menu_settings.h"
#include "msg/catalogue.h"
#include "term/line_input.h"
#include "term/message_line.h"
#include "platform/host_environment.h"
#include "platform/host_names.h"
#include "screen_header.h"
#include "term/prompts.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace kesta {

int last_editor_result = 0;

namespace {

constexpr char COMPILER[] = "zetc";
constexpr char ASK_ERROR_FILE[] = "Would you like to edit the ZET error file: zet.err? <y/n>";
constexpr char ASK_SOURCE_FILE[] = "Would you like to edit the ZET source file: fields.zet? <y/n>";
constexpr char PRINT_ENDED[] = "The print command has ended; its output, if any, is above";
constexpr char PRINT_NOT_SET[] = "No print command is set: set SPOOLER to one (export SPOOLER=lp)";
constexpr char PRINT_NOT_RUN[] = "The print command did not start: set SPOOLER to one on PATH";
constexpr char PRINT_NO_DIRECTORY[] = "Nothing printed: the database directory cannot be entered";

// Results of run_line besides the program's exit status.
constexpr int NOT_STARTED = -1;
constexpr int LINE_TOO_LONG = -3;

// The interpreter's answers for a program it cannot find and one it cannot
// execute: the program never ran, whatever status it would have given.
constexpr int SHELL_NOT_FOUND = 127;
constexpr int SHELL_NOT_EXECUTABLE = 126;

// Whether the latest editor line was too long to run, for the message that
// stands for "not run" (last_editor_result is -1 then).
bool editor_line_too_long = false;

// Runs a command line; what the menu has written reaches the screen first, so
// the child draws over a screen that is up to date. NOT_STARTED when the
// program did not start, directly or through the interpreter; LINE_TOO_LONG
// for a line longer than the runner takes.
int run_line(std::string line) {
  if (line.size() > static_cast<std::size_t>(COMMAND_LINE_MAX)) return LINE_TOO_LONG;
  std::fflush(term_output());
  int status = run_command(line.data());
  if (last_status_from_interpreter() && (status == SHELL_NOT_FOUND || status == SHELL_NOT_EXECUTABLE))
    return NOT_STARTED;
  return status;
}

int run_editor(const std::string& file) {
  int result = run_line(std::string(settings.editor) + " " + file);
  editor_line_too_long = result == LINE_TOO_LONG;
  last_editor_result = editor_line_too_long ? NOT_STARTED : result;
  return last_editor_result;
}

void show_editor_not_run() { show_message(editor_line_too_long ? MSG_LINE_TOO_LONG : MSG_EDITOR_NOT_RUN); }

// Compile and Print need a source that exists and may be read and written.
bool source_usable() {
  if (host_access(settings.source_path, HOST_R_OK | HOST_W_OK) == 0) return true;
  show_message(MSG_NO_SOURCE);
  return false;
}

void offer_files() {
  show_message(MSG_COMPILE_ERRORS);
  if (ask_yes_no(prompt_position, ASK_ERROR_FILE) != 0) {
    clear_to_end(0, 0);
    int result = run_editor(settings.error_command_path);
    paint_menu_screen();
    if (result == NOT_STARTED) show_editor_not_run();
  }
  clear_screen('a');
  if (ask_yes_no(prompt_position, ASK_SOURCE_FILE) != 0 && last_editor_result != NOT_STARTED) {
    clear_to_end(0, 0);
    run_editor(settings.source_command_path);
  }
  paint_menu_screen();
  if (last_editor_result == NOT_STARTED) show_editor_not_run();
}

// Columns kept free between the menu's field and the way out.
constexpr int WAY_OUT_GAP = 3;

// A control key as the user knows it from the keyboard.
std::string key_name(unsigned char key) {
  if (key >= 1 && key <= 26) return std::string("Ctrl-") + static_cast<char>('A' + key - 1);
  if (key >= 27 && key <= 31) return std::string("Ctrl-") + "[\\]^_"[key - 27];
  return "Del";
}

}  // namespace

// The menu line, and at the right of its row how to leave; the cursor ends
// at the field. The way out stands on the menu's own row so that it goes
// with the menu: at the questions the back key answers yes instead.
void show_menu_line() {
  show_status(prompt_position, settings.menu_text);
  clear_eol();
  int field = prompt_position.column + static_cast<int>(std::strlen(settings.menu_text));
  std::string way_out = key_name(static_cast<unsigned char>(edit_keys[EDIT_UB])) + " or Esc leaves zet";
  int start = screen_columns - 1 - static_cast<int>(way_out.size());
  if (start < field + 1 + WAY_OUT_GAP) return;  // no room on a narrow screen
  cursor_move(start, prompt_position.row);
  term_puts(way_out.c_str());
  cursor_move(field, prompt_position.row);
}

void show_message(int number) {
  // Both texts come through the catalogue's one buffer: the message is kept first.
  std::string text = msg_text(static_cast<std::int16_t>(number));
  msg_line(msg_position, text.c_str(), msg_text(MSG_MENU_HELP));
}

void paint_menu_screen() {
  if (!show_header("zet")) {
    clear_screen('a');
    std::fflush(term_output());
  }
}

void edit_choice() {
  clear_to_end(0, 0);
  int result = run_editor(settings.source_command_path);
  ignore_interrupt();
  paint_menu_screen();
  if (result == NOT_STARTED) show_editor_not_run();
}

void compile_choice() {
  if (!source_usable()) return;
  std::string line = std::string(COMPILER) + " " + settings.source_command_path + " " +
                     settings.error_command_path;
  show_status(msg_position, "Compiling");
  std::fflush(term_output());
  int status = run_line(line);
  // What the compiler or the shell wrote (a "not found") may have scrolled
  // the screen: it is whole again before the message waits for a key.
  if (status != LINE_TOO_LONG) {
    paint_menu_screen();
    show_menu_line();
  }
  if (status == 0) {
    show_message(MSG_COMPILE_CLEAN);
  } else if (status == LINE_TOO_LONG) {
    show_message(MSG_LINE_TOO_LONG);
  } else if (status == NOT_STARTED) {
    // No zet.err is offered: the compiler wrote none (one there is from an
    // earlier run).
    show_message(MSG_COMPILER_NOT_RUN);
  } else {
    offer_files();
  }
}

// What the print command writes (a request number, an error) starts at row
// 3 and stays until a key; then the menu's screen is painted again.
void print_choice() {
  if (!source_usable()) return;
  show_status(msg_position, "Printing");
  cursor_move(1, 3);
  std::fflush(term_output());
  int status = 0;
  std::string ended = PRINT_ENDED;
  if (spool_file(settings.source_path, &status) == 0) {
    ended = PRINT_NO_DIRECTORY;
  } else if (status == -1 || (last_status_from_interpreter() && (status == SHELL_NOT_FOUND ||
                                                                 status == SHELL_NOT_EXECUTABLE))) {
    const char* spooler = host_environment("SPOOLER");
    ended = spooler == nullptr || spooler[0] == '\0' ? PRINT_NOT_SET : PRINT_NOT_RUN;
  } else if (status != 0) {
    // A failed print is never told as one that ended well.
    ended = "The print command ended with status " + std::to_string(status) + "; its output, if any, is above";
  }
  msg_line(msg_position, ended.c_str());
  paint_menu_screen();
  cursor_move(msg_position.column, msg_position.row);
  clear_eol();
}

}  // namespace kesta
