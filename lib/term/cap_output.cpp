// tgoto, cap_puts and term_putc.
#include "term/cap_output.h"

#include <cstdio>
#include <string>

#include "term/term_io.h"

namespace kesta {

const char* up_string = nullptr;
const char* bc_string = nullptr;
char pad_char = '\0';
std::int16_t line_speed = 0;

// Indexed by line_speed; entry 0 holds no usable time, so cap_puts must not divide by it.
const std::int16_t char_time_table[LINE_SPEEDS] = {0,   2000, 1333, 909, 743, 666, 500,
                                                   333, 166,  83,   55,  41,  20,  10};

const char TGOTO_BAD[] = "tgoto: Bad cm string.";

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char as_char(int value) { return static_cast<char>(static_cast<unsigned>(value) & 0xFFu); }

// State of one expansion: the current value and which side it belongs to.
struct cursor_state {
  int column;
  int line;
  // Working copy that %i, %+ and avoid_special may change; switch_sides reloads it, so an offset
  // added for one coordinate does not reach the other.
  int value;
  bool column_side;

  void switch_sides() {
    column_side = !column_side;
    value = column_side ? column : line;
  }
};

// Coordinates that a terminal could take as NUL, EOT, tab or newline are sent
// one higher, and a move back is appended to undo the difference.
void avoid_special(cursor_state& s, std::string& moves) {
  int v = s.value;
  if (v != 0 && v != 4 && v != 9 && v != 10) return;
  // Without an up string a raised line could not be undone, so it is sent unchanged; columns can
  // fall back on a backspace.
  if (!s.column_side && up_string == nullptr) return;
  do {
    if (s.column_side)
      moves += bc_string != nullptr ? bc_string : "\b";
    else
      moves += up_string;
    // Raising 9 gives 10, which is special too, so the loop runs again: 9 is sent as 11 with two
    // moves back, while 4 is sent as 5 with one.
    ++s.value;
  } while (s.value == 10);
}

void two_digits(std::string& out, int value) {
  out += as_char((value / 10) | '0');
  out += as_char((value % 10) | '0');
}

}  // namespace

const char* tgoto(const char* cm, std::int16_t column, std::int16_t line) {
  static std::string result;
  static std::string moves;
  if (cm == nullptr) return TGOTO_BAD;
  result.clear();
  moves.clear();
  cursor_state s{column, line, line, false};
  for (const char* p = cm; *p != '\0'; ++p) {
    if (*p != '%') {
      result += *p;
      continue;
    }
    switch (*++p) {
      case '%':
        result += '%';
        break;
      case 'd':
        if (s.value < 10) {
          result += as_char((s.value % 10) | '0');
        } else if (s.value < 100) {
          two_digits(result, s.value);
        } else {
          result += as_char((s.value / 100) | '0');
          two_digits(result, s.value % 100);
        }
        s.switch_sides();
        break;
      case '2':
        two_digits(result, s.value);
        s.switch_sides();
        break;
      case '3':
        result += as_char((s.value / 100) | '0');
        two_digits(result, s.value % 100);
        s.switch_sides();
        break;
      case '+':
        // Checked before stepping, so that p cannot pass the terminating NUL.
        if (p[1] == '\0') return TGOTO_BAD;
        s.value += static_cast<unsigned char>(*++p);
        [[fallthrough]];
      case '.':
        avoid_special(s, moves);
        result += as_char(s.value);
        s.switch_sides();
        break;
      case 'i':
        ++s.column;
        ++s.line;
        // The value was copied before the increment, so it must be raised along with its source.
        ++s.value;
        break;
      case 'r':
        s.column_side = true;
        s.value = s.column;
        break;
      default:  // unknown, or "%" at the end
        return TGOTO_BAD;
    }
  }
  // The moves back start from where the cursor lands, so they must follow the complete cursor
  // sequence.
  result += moves;
  return result.c_str();
}

void cap_puts(const char* string, int affected_lines, output_routine output) {
  if (string == nullptr) return;
  const char* s = string;
  // The delay wraps as the 16-bit number it was.
  std::uint16_t delay = 0;
  for (; is_digit(*s); ++s) delay = static_cast<std::uint16_t>(delay * 10u + static_cast<unsigned>(*s - '0'));
  // Whole milliseconds become tenths. "5.2*" with 3 affected lines gives 50, then 52, then 156
  // tenths; at line_speed 13, a character takes 10 tenths, so 16 pads follow the string.
  delay = static_cast<std::uint16_t>(delay * 10u);
  if (*s == '.') {
    ++s;
    if (is_digit(*s)) delay = static_cast<std::uint16_t>(delay + static_cast<unsigned>(*s - '0'));
    while (is_digit(*s)) ++s;
  }
  if (*s == '*') {
    ++s;
    delay = static_cast<std::uint16_t>(delay * static_cast<unsigned>(affected_lines));
  }
  for (; *s != '\0'; ++s) output(static_cast<unsigned char>(*s));

  // A delay above 32767 turns negative here and sends no pads.
  int tenths = static_cast<std::int16_t>(delay);
  if (tenths == 0 || line_speed < 1 || line_speed >= LINE_SPEEDS) return;
  int t = char_time_table[line_speed];
  for (int count = (tenths + t / 2) / t; count > 0; --count) output(static_cast<unsigned char>(pad_char));
}

// Has the output_routine signature, so cap_puts can take it; each byte goes to the screen log as
// well as the stream.
int term_putc(int c) {
  char byte = static_cast<char>(c);
  screen_log_add(&byte, 1);
  return std::fputc(c, term_output());
}

}  // namespace kesta
