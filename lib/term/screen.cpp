// Terminal start-up and the screen operations.
#include "term/screen.h"

#include <cstring>

#include "core/reporting.h"
#include "platform/host_chosen_names.h"
#include "platform/host_terminal.h"
#include "term/cap_output.h"
#include "term/term_io.h"

namespace kesta {

const screen_pos msg_position = {1, 23};
const screen_pos prompt_position = {1, 22};

char cap_area[CAP_AREA_SIZE];

std::int16_t screen_lines = 24;
std::int16_t screen_columns = 80;
std::int16_t standout_glitch = 0;
std::int16_t ug_glitch = 0, rg_glitch = 0, yg_glitch = 0, wg_glitch = 0;

char edit_keys[EDIT_KEY_COUNT];
char erase_key = 8;
char term_name[TERM_TYPE_SIZE];

namespace {

struct edit_key_default {
  const char* capability;
  char key;
};
constexpr edit_key_default EDIT_KEY_DEFAULTS[EDIT_KEY_COUNT] = {
    {"Uf", 13}, {"Ub", 21}, {"Es", 5}, {"Ec", 26}, {"Ex", 24}, {"Ui", 9}};

// up and bc get areas of their own, as large as any field.
char up_area[CAP_ENTRY_SIZE];
char bc_area[CAP_ENTRY_SIZE];

// A terminal type name can be empty (TERM set to ""), so it cannot be the
// only mark of a finished start-up.
bool started = false;

std::int16_t number_or(const char* name, std::int16_t fallback) {
  int value = cap_num(name);
  return static_cast<std::int16_t>(value < 0 ? fallback : value);
}

// A configured edit key must be one control character that is not already
// taken and not one the line input gives its own meaning.
bool usable_edit_key(const char* decoded, const char* found, int index) {
  if (found == nullptr || std::strlen(decoded) != 1) return false;
  unsigned char c = static_cast<unsigned char>(decoded[0]);
  if (!((c >= 1 && c <= 31) || c == 127)) return false;
  if (c == 8 || c == 13 || c == 10 || c == 27) return false;
  for (int i = 0; i < index; ++i)
    if (static_cast<unsigned char>(edit_keys[i]) == c) return false;
  return true;
}

void fill_cap_table() {
  char* area = cap_area;
  for (cap_table_entry& entry : cap_table) {
    entry.string = area;
    char* before = area;
    cap_str(entry.name, &area);
    entry.present = area != before ? 1 : 0;
  }
  cap_table[CAP_XS].present = static_cast<std::uint8_t>(cap_flag("xs"));
  if (cap_table[CAP_NM].present) {
    cap_table[CAP_UE].string = cap_table[CAP_NM].string;
    cap_table[CAP_SE].string = cap_table[CAP_NM].string;
    cap_table[CAP_RE].string = cap_table[CAP_NM].string;
  }
}

void read_numbers() {
  ug_glitch = number_or("ug", 0);
  standout_glitch = number_or("sg", 0);
  rg_glitch = number_or("rg", 0);
  wg_glitch = number_or("wg", 0);
  yg_glitch = number_or("yg", 0);
  screen_lines = number_or("li", 24);
  screen_columns = number_or("co", 80);
}

void read_cursor_strings() {
  char* area = up_area;
  up_string = cap_str("up", &area);
  area = bc_area;
  bc_string = cap_str("bc", &area);
  char local[CAP_ENTRY_SIZE];
  area = local;
  pad_char = cap_str("pc", &area) != nullptr ? local[0] : '\0';
  line_speed = 13;
  erase_key = 8;
}

void read_edit_keys() {
  char local[CAP_ENTRY_SIZE];
  for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
    char* area = local;
    const char* found = cap_str(EDIT_KEY_DEFAULTS[i].capability, &area);
    edit_keys[i] = usable_edit_key(local, found, i) ? local[0] : EDIT_KEY_DEFAULTS[i].key;
  }
}

}  // namespace

void term_start() {
  if (started) return;
  term_type(term_name);
  char entry[CAP_ENTRY_SIZE];
  std::int16_t loaded = cap_load(entry, term_name);
  if (loaded != 1) {
    // The file is named, and why it failed: a terminal type missing from
    // a file is something else than a file that cannot be opened or read.
    std::FILE* err = term_errors();
    const cap_file_problem& problem = cap_problem();
    const char* kesta_note = problem.no_installation ? " (KESTA, the installation folder, is not set)" : "";
    if (loaded == CAP_OPEN_FAILED)
      std::fprintf(err, "Unable to open the termcap file %s%s: %s.\n", problem.path.c_str(), kesta_note,
                   host_chosen_refusal_text(problem.error).c_str());
    else if (loaded == CAP_READ_FAILED)
      std::fprintf(err, "Unable to read the termcap file %s: %s.\n", problem.path.c_str(),
                   std::strerror(problem.error));
    else
      std::fprintf(err, "The terminal type, %s, is not in the termcap file %s.\n", term_name,
                   problem.path.c_str());
    std::fflush(err);
    pause_seconds(5);
    terminate(1);
  }
  fill_cap_table();
  read_numbers();
  read_cursor_strings();
  read_edit_keys();
  started = true;
  // The entry buffer goes out of scope here; the queries must not see it.
  cap_entry = nullptr;
}

void term_reset() {
  started = false;
  term_name[0] = '\0';
  for (cap_table_entry& entry : cap_table) {
    entry.string = nullptr;
    entry.present = 0;
  }
  up_string = nullptr;
  bc_string = nullptr;
  pad_char = '\0';
  line_speed = 0;
}

void term_put(int index) {
  if (index < 0 || index >= CAP_TABLE_SIZE || !cap_table[index].present) return;
  cap_puts(cap_table[index].string, 1, term_putc);
}

void cursor_move(int column, int row) {
  term_start();
  if (!cap_table[CAP_CM].present) return;
  cap_puts(tgoto(cap_table[CAP_CM].string, static_cast<std::int16_t>(column),
                 static_cast<std::int16_t>(row)),
           1, term_putc);
}

void clear_screen(char scope) {
  term_start();
  bool whole = scope == 'a' || scope == 'A';
  // What was kept of the screen before is gone with it.
  if (whole && cap_table[CAP_CL].present) screen_log_clear();
  term_put(whole ? CAP_CL : CAP_CF);
}

void clear_eol() {
  term_start();
  term_put(CAP_CE);
}

void clear_eos() {
  term_start();
  term_put(CAP_CD);
}

void status_mode(int on) {
  term_start();
  term_put(on ? CAP_WS : CAP_WE);
}

void ps_mode(int on) {
  term_start();
  term_put(on ? CAP_PS : CAP_PE);
}

void keypad_mode(int on) {
  term_start();
  term_put(on ? CAP_KS : CAP_KE);
}

void clear_to_end(int column, int row) {
  term_start();
  if (column == 0 && row == 0) screen_log_clear();
  if (cap_table[CAP_CD].present) {
    cursor_move(column, row);
    clear_eos();
    return;
  }
  for (int r = row; r < screen_lines; ++r) {
    cursor_move(column, r);
    clear_eol();
    column = 0;
  }
  cursor_move(0, row + 1);
}

void clear_lines(int first, int last) {
  if (first > last) return;
  // The screen size is only known once the entry is loaded.
  term_start();
  if (last > first && last >= screen_lines - 1) {
    clear_to_end(0, first);
  } else {
    for (int r = last; r >= first; --r) {
      cursor_move(0, r);
      clear_eol();
    }
  }
  std::fflush(term_output());
}

void ignore_interrupt() { host_ignore_interrupt(true); }

}  // namespace kesta
