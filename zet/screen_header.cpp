// show_header and draw_header.
#include "screen_header.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/reporting.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "platform/host_clock.h"
#include "records/field_size.h"
#include "records/keyed_access.h"
#include "strip_codes.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace kesta {

std::int64_t (*header_clock)() = host_time_now;

namespace {

// Where the titles are in kesta.db.
constexpr std::int16_t SYSTEM_RECORD = 1;
constexpr char SYSTEM_KEY[] = "A ";
constexpr std::int16_t FIELD_SYSTEM_TITLE = 5;
constexpr std::int16_t FIELD_MONTHS = 6;
constexpr std::int16_t PROGRAM_RECORD = 3;
constexpr std::int16_t FIELD_PROGRAM_TITLE = 21;

// Widths used of the fields, and the buffers the texts are shown from.
constexpr int SYSTEM_TITLE_WIDTH = 50;
constexpr int SYSTEM_TITLE_SIZE = 82;
constexpr int PROGRAM_TITLE_WIDTH = 36;
constexpr int PROGRAM_TITLE_SIZE = 40;
constexpr int MONTHS_WIDTH = 36;
static_assert(SYSTEM_TITLE_WIDTH < SYSTEM_TITLE_SIZE && PROGRAM_TITLE_WIDTH < PROGRAM_TITLE_SIZE);

// Standard output goes out in one piece at the final flush.
constexpr int HEADER_BUFFER_SIZE = 512;
char header_buffer[HEADER_BUFFER_SIZE];

// The date and time field: 19 characters for a four-digit year, room for
// any values of the clock's numbers.
constexpr int DATE_FIELD_SIZE = 64;

// Loaded at the first header and kept for the run.
char month_table[MONTHS_WIDTH + 1];

// Columns left of the screen's edge are not addressable; a narrow screen
// starts such a text at column 0.
int on_screen(int column) { return column < 0 ? 0 : column; }

// Takes trailing blanks and NULs off the first `width` characters of `text`
// and ends it there.
void trim_to(char* text, int width) {
  int end = width;
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  text[end] = '\0';
}

// Reads a field of the current record into `target`, which holds `width`
// characters and a NUL. A field of another database may be wider than that
// place, so it is read whole and cut.
void read_field_text(std::int16_t field, char* target, int width) {
  int stored = field_size(field);
  if (stored < 0) stored = 0;
  std::vector<char> whole(static_cast<std::size_t>(stored) + 1, '\0');
  gfield(field, whole.data());
  std::memset(target, 0, static_cast<std::size_t>(width) + 1);
  std::memcpy(target, whole.data(), static_cast<std::size_t>(stored < width ? stored : width));
}

// A key padded with blanks: access compares as many bytes as the record
// type's key field has, and no key is longer than KEY_MAX.
const char* padded_key(const char* text, char scratch[KEY_MAX]) {
  std::memset(scratch, ' ', KEY_MAX);
  std::size_t length = std::strlen(text);
  std::memcpy(scratch, text, length < KEY_MAX ? length : KEY_MAX);
  return scratch;
}

bool square_brackets() { return dict.date_type[0] == 'A'; }

}  // namespace

bool show_header(const char* program_name) {
  set_program_name(program_name);
  std::FILE* out = term_output();
  std::fflush(out);
  std::setvbuf(out, header_buffer, _IOFBF, HEADER_BUFFER_SIZE);
  db_open("kesta.db", 0);

  char scratch[KEY_MAX];
  access(SYSTEM_RECORD, padded_key(SYSTEM_KEY, scratch));

  char key[HEADER_KEY_SIZE + 1];
  std::memset(key, ' ', HEADER_KEY_SIZE);
  key[HEADER_KEY_SIZE] = '\0';
  std::size_t name_length = std::strlen(program_name);
  std::memcpy(key, program_name, name_length < HEADER_KEY_SIZE ? name_length : HEADER_KEY_SIZE);

  bool found = access(PROGRAM_RECORD, padded_key(key, scratch)) == 0;
  if (found) {
    char title[PROGRAM_TITLE_SIZE];
    read_field_text(FIELD_PROGRAM_TITLE, title, PROGRAM_TITLE_WIDTH);
    trim_to(title, PROGRAM_TITLE_WIDTH);
    clear_screen('a');
    draw_header(title, key);
  }
  std::fflush(out);
  return found;
}

void draw_header(const char* title, const char* key) {
  int half = screen_columns / 2;
  status_mode(1);
  cursor_move(1, 1);
  clear_eol();
  cursor_move(1, 0);
  clear_eol();

  char name[HEADER_KEY_SIZE + 1];
  std::memcpy(name, key, HEADER_KEY_SIZE);
  trim_to(name, HEADER_KEY_SIZE);
  if (name[0] != '\0') {
    term_puts(square_brackets() ? "[" : "(");
    term_puts(name);
    term_puts(square_brackets() ? "]" : ")");
  }

  char system_title[SYSTEM_TITLE_SIZE];
  read_field_text(FIELD_SYSTEM_TITLE, system_title, SYSTEM_TITLE_WIDTH);
  trim_to(system_title, SYSTEM_TITLE_WIDTH);
  int length = static_cast<int>(std::strlen(system_title));
  cursor_move(on_screen(half - length / 2), 0);
  term_puts(system_title);

  if (month_table[0] == '\0') read_field_text(FIELD_MONTHS, month_table, MONTHS_WIDTH);

  host_local_time local = host_local_time_of(header_clock());
  int month = local.month >= 0 && local.month < 12 ? local.month : 0;
  cursor_move(on_screen(screen_columns - 20), 0);
  char date[DATE_FIELD_SIZE];
  std::snprintf(date, sizeof date, "%2d %3.3s %4d - %.2d:%.2d", local.day, month_table + 3 * month,
                local.year, local.hour, local.minute);
  term_puts(date);

  char shown[PROGRAM_TITLE_SIZE];
  strip_codes(title, shown);
  int shown_length = static_cast<int>(std::strlen(shown));
  cursor_move(on_screen(half - shown_length / 2), 1);
  term_puts(shown);
  status_mode(0);
}

}  // namespace kesta
