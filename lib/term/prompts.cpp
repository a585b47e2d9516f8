// ask_yes_no and show_status.
#include "term/prompts.h"

#include <cstdio>

#include "term/message_line.h"
#include "term/line_input.h"
#include "term/term_io.h"

namespace kesta {

std::int16_t ask_yes_no(screen_pos position, const char* question) {
  std::int16_t answer;
  // Each time round paints the same line again: what is kept of the screen
  // for a repaint goes back to the first time.
  screen_mark start = screen_log_mark();
  for (;;) {
    screen_log_rewind(start);
    cursor_move(position.column, position.row);
    clear_eol();
    term_puts(question);
    term_puts(" ");
    char typed = ' ';
    std::int16_t result = read_field(&typed, 1, FIELD_ANY);
    if (result == FIELD_EMPTY) continue;
    if (result == FIELD_BACK) {
      answer = -2;
      break;
    }
    typed = static_cast<char>(typed | 0x20);
    if (typed == 'y') {
      answer = 1;
      break;
    }
    if (typed == 'n') {
      answer = 0;
      break;
    }
    msg_line(msg_position, "Enter Y or N");
  }
  cursor_move(position.column, position.row);
  clear_eol();
  return answer;
}

void show_status(screen_pos position, const char* text) {
  cursor_move(position.column, position.row);
  status_mode(1);
  term_puts(text);
  status_mode(0);
}

}  // namespace kesta
