// Screen control: terminal start-up, the capability table and the screen
// operations built on it.
#pragma once

#include <cstdint>

#include "term/cap_database.h"

namespace kesta {

// A screen position: column and row from 0 at the top-left corner.
struct screen_pos {
  std::int16_t column;
  std::int16_t row;
};

extern const screen_pos msg_position;     // column 1, row 23
extern const screen_pos prompt_position;  // column 1, row 22

// The capabilities kept at start-up, in this fixed order.
constexpr int CAP_TABLE_SIZE = 73;
struct cap_table_entry {
  char name[3];
  const char* string;
  std::uint8_t present;
};
extern cap_table_entry cap_table[CAP_TABLE_SIZE];

// Indices of the table entries the layer uses.
constexpr int CAP_PS = 0, CAP_PE = 1, CAP_WS = 2, CAP_WE = 3, CAP_CF = 4, CAP_CL = 5,
              CAP_CM = 6, CAP_CE = 7, CAP_CD = 8, CAP_KS = 9, CAP_KE = 10, CAP_US = 11,
              CAP_UE = 12, CAP_SO = 13, CAP_SE = 14, CAP_RE = 22, CAP_NM = 26, CAP_XS = 49,
              CAP_IS = 72;

// Every decoded string of an entry fits here. A field decodes to no more
// than the rest of the entry and a NUL, but an escaped colon lets one string
// run on over the fields after it, so the strings of the table can together
// pass the entry's length: each gets room for a whole entry.
constexpr int CAP_AREA_SIZE = CAP_TABLE_SIZE * CAP_ENTRY_SIZE;
extern char cap_area[CAP_AREA_SIZE];

extern std::int16_t screen_lines;
extern std::int16_t screen_columns;
extern std::int16_t standout_glitch;
// The ug, rg, yg and wg numbers: kept, unused.
extern std::int16_t ug_glitch, rg_glitch, yg_glitch, wg_glitch;

// Edit keys, each configurable by a capability of the entry.
constexpr int EDIT_KEY_COUNT = 6;
constexpr int EDIT_UF = 0, EDIT_UB = 1, EDIT_ES = 2, EDIT_EC = 3, EDIT_EX = 4, EDIT_UI = 5;
extern char edit_keys[EDIT_KEY_COUNT];
extern char erase_key;

// Terminal type name as start-up read it.
extern char term_name[TERM_TYPE_SIZE];

// Loads the entry once; a terminal that cannot be described ends the
// program with status 1 after a message and a pause.
void term_start();

// Forgets the start-up, so the next operation loads the entry again.
void term_reset();

void term_put(int index);
void cursor_move(int column, int row);
void clear_screen(char scope);
void clear_eol();
void clear_eos();
void status_mode(int on);
void ps_mode(int on);
void keypad_mode(int on);
void clear_to_end(int column, int row);
void clear_lines(int first, int last);
void ignore_interrupt();

}  // namespace kesta
