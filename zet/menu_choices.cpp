// Edit, Compile and Print: each runs an outside program on the source file.
#include "menu_choices.h"

#include <cstdio>
#include <string>

#include "cmd/command_runner.h"
#include "cmd/print_spooler.h"
#include "menu_settings.h"
#include "msg/catalogue.h"
#include "term/message_line.h"
#include "platform/host_files.h"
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

// Runs a command line; what the menu has written reaches the screen first, so
// the child draws over a screen that is up to date. A line the runner refuses
// counts as one that could not be run (-1).
int run_line(std::string line) {
  std::fflush(term_output());
  return run_command(line.data());
}

int run_editor(const std::string& file) {
  last_editor_result = run_line(std::string(settings.editor) + " " + file);
  return last_editor_result;
}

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
    show_header("zet");
    if (result == -1) show_message(MSG_EDITOR_NOT_RUN);
  }
  clear_screen('a');
  if (ask_yes_no(prompt_position, ASK_SOURCE_FILE) != 0 && last_editor_result != -1) {
    clear_to_end(0, 0);
    run_editor(settings.source_command_path);
  }
  show_header("zet");
  if (last_editor_result == -1) show_message(MSG_EDITOR_NOT_RUN);
}

}  // namespace

void show_message(int number) { msg_line(msg_position, msg_text(static_cast<std::int16_t>(number))); }

void edit_choice() {
  clear_to_end(0, 0);
  int result = run_editor(settings.source_command_path);
  ignore_interrupt();
  show_header("zet");
  if (result == -1) show_message(MSG_EDITOR_NOT_RUN);
}

void compile_choice() {
  if (!source_usable()) return;
  std::string line = std::string(COMPILER) + " " + settings.source_command_path + " " +
                     settings.error_command_path;
  show_status(msg_position, "Compiling");
  std::fflush(term_output());
  int status = run_line(line);
  if (status == 0) {
    show_message(MSG_COMPILE_CLEAN);
  } else if (status == -1) {
    show_message(MSG_COMPILER_NOT_RUN);
  } else {
    offer_files();
  }
}

void print_choice() {
  if (!source_usable()) return;
  show_status(msg_position, "Printing");
  cursor_move(1, 3);
  std::fflush(term_output());
  spool_file(settings.source_path);
  show_header("zet");
  cursor_move(msg_position.column, msg_position.row);
  clear_eol();
}

}  // namespace kesta
