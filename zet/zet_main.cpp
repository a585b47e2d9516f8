// zet: the menu that edits, compiles and prints fields.zet of a database
// directory; with one argument, the screen header of that program.
#include <cstring>
#include <new>
#include <string>

#include "core/reporting.h"
#include "dict/db_open.h"
#include "dictionary_copy.h"
#include "menu_loop.h"
#include "menu_settings.h"
#include "screen_header.h"
#include "term/screen.h"
#include "term/term_io.h"
#include "platform/host_environment.h"
#include "platform/host_processes.h"
#include "platform/host_terminal.h"

KESTA_MEMORY_EXHAUSTED_REPORT("zet: Insufficient memory", 99);

namespace {

constexpr const char* HELP =
    "usage: zet            the menu for fields.zet of the database directory\n"
    "       zet NAME       paints the screen header of program NAME and ends\n"
    "       zet -version   prints the version line\n"
    "The menu: E edits fields.zet, C compiles it with zetc, P prints it; type the\n"
    "letter and press Enter. Ctrl-U or Esc leaves it.\n"
    "Settings: DBPATH (the database directory; else the current one), KESTA (the\n"
    "installation data), TERM, TERMCAP, EDIT (the editor), SPOOLER (the print\n"
    "command), DATETP.\n";

// The menu paints rows 0 to 23 of an 80-column screen as the terminal's
// entry describes it: in a smaller window the header scrolls off and the
// menu wraps, so it does not start there.
void refuse_a_small_window() {
  int columns = 0, rows = 0;
  if (!kesta::host_window_size(1, &columns, &rows)) return;
  if (columns >= kesta::screen_columns && rows >= kesta::screen_lines) return;
  const char* type = kesta::host_environment("TERM");   // term_name holds only its start
  kesta::refuse_to_start("the window is " + std::to_string(columns) + "x" + std::to_string(rows) +
                         ", smaller than the " + std::to_string(kesta::screen_columns) + "x" +
                         std::to_string(kesta::screen_lines) + " of the terminal type " +
                         (type != nullptr && type[0] != '\0' ? type : kesta::term_name) + ": make the window larger");
}

}  // namespace

int main(int argc, char** argv) try {
  using namespace kesta;
  // Asked for from a script or a shell as any Linux program is: neither
  // needs a terminal, and neither touches the database directory.
  check_help_option(argc, argv, HELP);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) check_version_option(argc, argv);
  // The terminal comes first: without one there is nothing to show, not
  // even the version of the old form.
  term_start();
  set_program_name("zet");
  check_version_option(argc, argv);
  set_date_type();
  // The header's titles are read under a shared lock on kesta.db; a writer
  // of the system busy with it keeps the menu from starting.
  db_open_lock_shared([](const char* name, const char* reason) {
    refuse_to_start(std::string(name) + ": " + reason);
  });
  std::string problem;
  if (argc == 2) {
    // A dictionary that cannot be provided is reported as the header's own
    // open reports, under the program named, but with the file and reason
    // of what failed (a full disk, a missing installation copy).
    if (!provide_dictionary(problem)) {
      set_program_name(argv[1]);
      dbherr(problem.c_str());
    }
    // What comes after the header (a shell prompt) starts on the row below
    // it, not at the end of the title.
    if (show_header(argv[1])) {
      cursor_move(0, HEADER_ROWS);
      std::fflush(term_output());
    }
    terminate(0);
  }
  if (argc >= 3 && argv[2][0] == '1') terminate(1);
  refuse_a_small_window();
  load_menu_settings();
  // Every header reads kesta.db: without one the menu would end at the
  // first repaint, after the user's work, so it does not start.
  if (!provide_dictionary(problem)) refuse_to_start(problem);
  ignore_interrupt();
  menu_loop();
} catch (const std::bad_alloc&) {
  kesta::error("Insufficient memory", 0);
}
