// read_field and field_key.
#include "term/line_input.h"

#include <cstdio>
#include <cstring>

#include "term/cap_output.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace kesta {
namespace {

constexpr int ENTER = 13;
constexpr int ESCAPE = 27;

// Set for the call of read_field that takes a lone ESC as the back key.
bool escape_backs = false;
constexpr int LINE_PIECE = 80;

// Written in pieces to blank a field and to move back over it.
char spaces[LINE_PIECE];
char backspaces[LINE_PIECE];
bool first_call = true;

// Keys read at each position. Positions are 16-bit, so every one has a place
// however long the field.
char key_history[32768];

// What field_key has accepted in the current field.
struct field_counters {
  std::int16_t sign_seen, point_seen, colon_seen, stars, separators, digits;
};
field_counters seen;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void write_repeated(const char* piece, int count) {
  for (; count > 0; count -= LINE_PIECE)
    term_write_direct(piece, static_cast<std::size_t>(count < LINE_PIECE ? count : LINE_PIECE));
}

// Back over `count` columns: bc when the terminal has one, else backspaces.
void move_back(int count) {
  if (bc_string != nullptr) {
    for (int i = 0; i < count; ++i) term_puts(bc_string);
    std::fflush(term_output());
  } else {
    write_repeated(backspaces, count);
  }
}

void rub_out() {
  if (bc_string != nullptr) {
    term_puts(bc_string);
    term_puts(" ");
    term_puts(bc_string);
    std::fflush(term_output());
  } else {
    term_write_direct("\b \b", 3);
  }
}

// Takes back what the erased character had counted.
void uncount(int type, char erased) {
  switch (type) {
    case 4: case 6:
      if (erased == '*') {
        --seen.stars;
        break;
      }
      [[fallthrough]];
    case 1: case 2: case 8:
      if (is_digit(erased)) --seen.digits;
      else if (erased == '+' || erased == '-') seen.sign_seen = 0;
      else if (erased == '.') seen.point_seen = 0;
      break;
    case 3:
      if (is_digit(erased)) --seen.digits;
      else if (erased == '.' || erased == '/') --seen.separators;
      else if (erased == '*') --seen.stars;
      break;
    case 7:
      if (is_digit(erased)) --seen.digits;
      else if (erased == ':') seen.colon_seen = 0;
      break;
    case -7: case -3:
      if (erased == '-') seen.sign_seen = 0;
      break;
    default:
      break;
  }
}

// Whole numbers, with a point when `point` is allowed.
bool accept_number(int key, bool point) {
  if (is_digit(key)) {
    ++seen.digits;
    return true;
  }
  if (key == '+' || key == '-') {
    if (seen.sign_seen || seen.point_seen || seen.digits != 0) return false;
    seen.sign_seen = 1;
    return true;
  }
  if (key == '.' && point && !seen.point_seen) {
    seen.point_seen = 1;
    return true;
  }
  return false;
}

bool is_comparison(int key) { return key == '!' || key == '<' || key == '>'; }

// Search values of whole numbers, with a point when `point` is allowed.
bool accept_search_number(int key, int position, bool point) {
  if (is_digit(key) || key == '-' || key == '+') return true;
  if (point && key == '.') return true;
  return is_comparison(key) && position == 0;
}

bool accept_date(int key) {
  if (key == '*') {
    if (seen.digits != 0) return false;
    ++seen.stars;
    return true;
  }
  if (key == '.' || key == '/') {
    if (seen.separators >= 2 || (seen.digits <= 0 && seen.stars <= 0)) return false;
    ++seen.separators;
    return true;
  }
  if (is_digit(key) && seen.stars == 0) {
    ++seen.digits;
    return true;
  }
  return false;
}

bool accept_time(int key) {
  if (key == ':') {
    if (seen.colon_seen || seen.digits <= 0) return false;
    seen.colon_seen = 1;
    return true;
  }
  if (is_digit(key)) {
    ++seen.digits;
    return true;
  }
  return false;
}

// A search range: one "-" between two values.
bool accept_range_minus(int key) {
  if (key != '-' || seen.sign_seen) return false;
  seen.sign_seen = 1;
  return true;
}

bool accept(int type, int position, int key) {
  switch (type) {
    case 5: case -5:
      return true;
    case 1: case 2:
      return accept_number(key, false);
    case 8:
      return accept_number(key, true);
    case 4: case 6:
      if (seen.stars > 0) return false;
      if (key == '*') {
        if (position != 0) return false;
        ++seen.stars;
        return true;
      }
      return accept_number(key, true);
    case 3:
      return accept_date(key);
    case 7:
      return accept_time(key);
    case -1: case -2:
      return accept_search_number(key, position, false);
    case -8:
      return accept_search_number(key, position, true);
    case -4: case -6:
      if (key == '*') return position == 0 || position == 1;
      return accept_search_number(key, position, true);
    case -7:
      if (key == '-') return accept_range_minus(key);
      if (is_digit(key) || key == ':') return true;
      return is_comparison(key) && position == 0;
    case -3:
      if (key == '-') return accept_range_minus(key);
      if (is_digit(key) || key == '/' || key == '.') return true;
      if (key == '*') return !seen.sign_seen;
      return is_comparison(key) && position == 0;
    default:
      return false;
  }
}

}  // namespace

int field_key(std::int16_t type, std::int16_t position) {
  if (position == 0) seen = field_counters{};
  for (;;) {
    int key = term_read_key();
    if (key == 0) term_read_key();  // the scan code of an extended key
    // A byte with its top bit set is the start of a character of more than
    // one byte (the keyboard takes the rest with it): no field takes it. Its
    // low seven bits are not a key the user typed.
    if (key > 127) {
      term_bell();
      continue;
    }
    if (key == ESCAPE && escape_backs) key = static_cast<unsigned char>(edit_keys[EDIT_UB]);
    if (key == 10 || key == static_cast<unsigned char>(edit_keys[EDIT_UF])) key = ENTER;
    if (key == ENTER || key == static_cast<unsigned char>(edit_keys[EDIT_UB])) return key;
    if (type != FIELD_ANY && position >= 0) key_history[position] = static_cast<char>(key);
    if (key == static_cast<unsigned char>(erase_key)) {
      if (position > 0) uncount(type, key_history[position - 1]);
      return key;
    }
    if (key < 32 || key == 127) return key;
    // Types without rules end the field at the first printable key.
    if (type == 0 || type < -8 || type > 8) return ENTER;
    if (accept(type, position, key)) return key;
    term_bell();
  }
}

std::int16_t read_field(char* buffer, std::int16_t length, std::int16_t type) {
  return read_field(buffer, length, type, false);
}

std::int16_t read_field(char* buffer, std::int16_t length, std::int16_t type, bool escape_leaves) {
  escape_backs = escape_leaves;
  if (first_call) {
    std::memset(spaces, ' ', sizeof spaces);
    std::memset(backspaces, '\b', sizeof backspaces);
    first_call = false;
    term_start();
  }
  std::fflush(term_output());
  ignore_interrupt();

  std::int16_t count = 0;
  bool blanked = false;
  for (;;) {
    int c = field_key(type, count);
    if (c == ENTER) {
      if (count == 0) return FIELD_EMPTY;
      std::memset(buffer + count, ' ', static_cast<std::size_t>(length - count));
      return FIELD_ENTERED;
    }
    if (c == static_cast<unsigned char>(edit_keys[EDIT_UB])) {
      if (blanked) {
        move_back(count);
        write_repeated(spaces, length);
      }
      return FIELD_BACK;
    }
    if (c == static_cast<unsigned char>(erase_key)) {
      if (count > 0) {
        rub_out();
        --count;
      } else {
        term_bell();
      }
      continue;
    }
    if (c < 32 || c > 126 || count >= length) {
      term_bell();
      continue;
    }
    buffer[count] = static_cast<char>(c);
    if (count == 0) {
      write_repeated(spaces, length);
      move_back(length);
      blanked = true;
    }
    char echo = static_cast<char>(c);
    term_write_direct(&echo, 1);
    ++count;
  }
}

}  // namespace kesta
