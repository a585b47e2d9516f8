// The menu reads one character at the prompt line; the back key leaves.
#include "menu_loop.h"

#include <cstdio>

#include "core/reporting.h"
#include "menu_choices.h"
#include "menu_settings.h"
#include "term/line_input.h"
#include "term/prompts.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace kesta {

void menu_loop() {
  for (;;) {
    show_status(prompt_position, settings.menu_text);
    clear_eol();
    char choice = ' ';
    std::int16_t result = read_field(&choice, 1, FIELD_ANY);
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
