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

void menu_loop() {
  // The first screen is the menu's own: nothing the shell left stays.
  paint_menu_screen();
  screen_mark round = screen_log_mark();
  for (;;) {
    // Every round paints the menu line again over the same screen: what is
    // kept for a repaint goes back to the start of the round.
    screen_log_rewind(round);
    round = screen_log_mark();
    show_menu_line();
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
