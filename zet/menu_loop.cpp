// The menu reads one character at the prompt line; the back key (or a lone
// Esc) leaves.
#include "menu_loop.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/reporting.h"
#include "menu_choices.h"
#include "menu_settings.h"
#include "term/line_input.h"
#include "term/prompts.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace kesta {

namespace {

// Columns kept free between the menu's field and the way out.
constexpr int WAY_OUT_GAP = 3;

// A control key as the user knows it from the keyboard.
std::string key_name(unsigned char key) {
  if (key >= 1 && key <= 26) return std::string("Ctrl-") + static_cast<char>('A' + key - 1);
  if (key >= 27 && key <= 31) return std::string("Ctrl-") + "[\\]^_"[key - 27];
  return "Del";
}

// The menu line, and at the right of its row how to leave; the cursor ends
// at the field. The way out stands on the menu's own row so that it goes
// with the menu: at the questions the back key answers yes instead.
void show_menu() {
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

}  // namespace

void menu_loop() {
  // The first screen is the menu's own: nothing the shell left stays.
  paint_menu_screen();
  screen_mark round = screen_log_mark();
  for (;;) {
    // Every round paints the menu line again over the same screen: what is
    // kept for a repaint goes back to the start of the round.
    screen_log_rewind(round);
    round = screen_log_mark();
    show_menu();
    char choice = ' ';
    std::int16_t result = read_field(&choice, 1, FIELD_ANY, true);
    if (result == FIELD_BACK) break;
    if (result != FIELD_ENTERED) {
      show_message(MSG_NOT_A_CHOICE);
      continue;
    }
    switch (choice) {
      case 'E': case 'e': edit_choice(); break;
      case 'C': case 'c': compile_choice(); break;
      case 'P': case 'p': print_choice(); break;
      default: show_message(MSG_NOT_A_CHOICE); break;
    }
  }
  clear_screen('a');
  std::fflush(term_output());
  terminate(0);
}

}  // namespace kesta
