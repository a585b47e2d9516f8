// The three choices of the menu.
#pragma once

namespace kesta {

// Messages of the menu, by catalogue number.
constexpr int MSG_COMPILE_ERRORS = 1600;
constexpr int MSG_COMPILE_CLEAN = 1601;
constexpr int MSG_EDITOR_NOT_RUN = 1602;
constexpr int MSG_COMPILER_NOT_RUN = 1603;
constexpr int MSG_NOT_A_CHOICE = 1604;
constexpr int MSG_MENU_HELP = 1607;   // the help key's text at every message of the menu
constexpr int MSG_NO_SOURCE = 1605;
constexpr int MSG_LINE_TOO_LONG = 1606;

// Result of the latest editor run of this program run; 0 before the first.
extern int last_editor_result;

// The menu line at its row, the way out at its right; the cursor ends at
// the menu's field.
void show_menu_line();

// Shows catalogue message `number` on the message line and waits for a key.
void show_message(int number);

// Paints the menu's screen afresh: the header when kesta.db has a title for
// zet, and in any case nothing left of what was on the screen before.
void paint_menu_screen();

void edit_choice();
void compile_choice();
void print_choice();

}  // namespace kesta
