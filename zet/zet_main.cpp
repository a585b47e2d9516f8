// zet: the menu that edits, compiles and prints fields.zet of a database
// directory; with one argument, the screen header of that program.
#include <string>

#include "core/reporting.h"
#include "dict/db_open.h"
#include "dictionary_copy.h"
#include "menu_loop.h"
#include "menu_settings.h"
#include "screen_header.h"
#include "term/screen.h"
#include "term/term_io.h"

int main(int argc, char** argv) {
  using namespace kesta;
  // The terminal comes first: without one there is nothing to show, not
  // even the version.
  term_start();
  set_program_name("zet");
  check_version_option(argc, argv);
  set_date_type();
  std::string problem;
  if (argc == 2) {
    // A dictionary that cannot be provided is reported by the header's own
    // open, in the error log under the program named; why none could be
    // had is said first.
    if (!provide_dictionary(problem)) say_problem(problem);
    // What comes after the header (a shell prompt) starts on the row below
    // it, not at the end of the title.
    if (show_header(argv[1])) {
      cursor_move(0, HEADER_ROWS);
      std::fflush(term_output());
    }
    terminate(0);
  }
  if (argc >= 3 && argv[2][0] == '1') terminate(1);
  load_menu_settings();
  // Every header reads kesta.db: without one the menu would end at the
  // first repaint, after the user's work, so it does not start.
  if (!provide_dictionary(problem)) refuse_to_start(problem);
  ignore_interrupt();
  menu_loop();
}
