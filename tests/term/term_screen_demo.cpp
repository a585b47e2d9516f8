// A small full-screen program on the terminal layer, for the test that runs
// it in a real terminal: a field, a question, a status line and a message.
#include <cstdio>

#include "core/reporting.h"
#include "term/message_line.h"
#include "term/line_input.h"
#include "term/prompts.h"
#include "term/screen.h"

int main() {
  using namespace kesta;
  term_start();
  clear_screen('a');
  show_status(prompt_position, "Status line");
  cursor_move(0, 2);
  std::printf("Name: ");
  char name[10] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  int result = read_field(name, 10, FIELD_ANY);
  cursor_move(0, 4);
  std::printf("Got [%.10s] %d", name, result);
  int answer = ask_yes_no(screen_pos{0, 6}, "Continue?");
  msg_line(msg_position, "All done");
  cursor_move(0, 8);
  std::printf("End %d", answer);
  std::fflush(stdout);
  terminate(0);
}
