// A small recursive matcher; backtracking only at stars.
#include "cmd/wild_match.h"

#include <cstdint>

namespace kesta {
namespace {

using code = std::int16_t;

// Characters compare as signed bytes widened to 16 bits.
code char_at(const char* at) { return static_cast<code>(static_cast<signed char>(*at)); }

bool only_blanks(const char* text) {
  while (*text == ' ') ++text;
  return *text == '\0';
}

int match_step(const char* text, const char* pattern);

// Text at the first character a star may take, pattern after the star.
int match_star(const char* text, const char* pattern) {
  if (*pattern == '\0') return 1;
  for (; *text != '\0'; ++text)
    if (match_step(text, pattern)) return 1;
  return 0;
}

// One class, pattern just after "[". `c` is the text character it must take.
int match_class(code c, const char* text_after, const char* pattern) {
  // At the end of the text there is no character to take; reading on would
  // run past the text.
  if (c == 0) return 0;
  int members = 0;
  code lower = 0x7FFF;
  for (;;) {
    code k = char_at(pattern++);
    if (k == 0) return 0;
    if (k == ']') return members == 0 ? 0 : match_step(text_after, pattern);
    if (k == '-') {
      if (lower > c) continue;  // no lower bound yet: the next one is a member
      code upper = char_at(pattern++);
      if (upper == 0) return 0;
      if (upper >= c) ++members;
      continue;
    }
    lower = k;
    if (k == c) ++members;
  }
}

// A run of literal pattern characters, the first already equal to the text.
int match_literals(const char* text, const char* pattern) {
  for (;;) {
    code p = char_at(pattern++);
    if (p == 0) return only_blanks(text) ? 1 : 0;
    code t = char_at(text++);
    if (p == '*' || p == '?' || p == '[') return match_step(text - 1, pattern - 1);
    if (t != p) return 0;
  }
}

int match_step(const char* text, const char* pattern) {
  code c = char_at(text);
  const char* text_after = c != 0 ? text + 1 : text;
  if (c != 0) {
    c = static_cast<code>(c & 0x7F);
    if (c == 0) c = 0x80;  // 0x80 must not read as the end
  }
  code p = char_at(pattern++);
  switch (p) {
    case 0:
      return c == 0 || (c == ' ' && only_blanks(text_after)) ? 1 : 0;
    case '*':
      return match_star(text, pattern);
    case '?':
      return c == 0 ? 0 : match_step(text_after, pattern);
    case '[':
      return match_class(c, text_after, pattern);
    default:
      if (p != c) return 0;
      return match_literals(text_after, pattern);
  }
}

}  // namespace

int wild_match(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return 0;
  return match_step(text, pattern);
}

}  // namespace kesta
