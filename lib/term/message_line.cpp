// msg_line.
#include "term/message_line.h"

#include <cstdio>
#include <cstring>

#include "term/term_io.h"

namespace kesta {

const char MSG_CONTINUE_MARK[] = " ->->";
const char MSG_NO_HELP[] = "There is no additional information available.";

namespace {

// On the screen's last row a text that reached the last column would wrap
// and scroll the whole screen up: there it is cut so that it and the marker
// end before that column. Elsewhere it is written whole and wraps.
int shown_length(screen_pos position, const char* text) {
  int length = static_cast<int>(std::strlen(text));
  if (position.row < screen_lines - 1) return length;
  int room = screen_columns - 1 - position.column - static_cast<int>(std::strlen(MSG_CONTINUE_MARK));
  if (room < 0) room = 0;
  return length < room ? length : room;
}

void show(screen_pos position, const char* text) {
  cursor_move(position.column, position.row);
  clear_eol();
  term_put(CAP_SO);
  term_write(text, static_cast<std::size_t>(shown_length(position, text)));
  term_puts(MSG_CONTINUE_MARK);
  term_put(CAP_SE);
  std::fflush(term_output());
}

}  // namespace

void msg_line(screen_pos position, const char* text, const char* help) {
  show(position, text);
  // A failed read (the end of the input too) ends the wait like a key.
  int key = term_wait_key();
  if (key == 0) term_wait_key();
  if (key == MSG_HELP_KEY) {
    show(position, help);
    term_wait_byte();
  }
  cursor_move(position.column, position.row);
  clear_eol();
  std::fflush(term_output());
}

}  // namespace kesta
