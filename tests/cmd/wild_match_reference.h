// The wildcard matcher as it was first written and checked: one recursive
// step per wildcard element, backtracking at every star. Exponential in the
// stars and as deep as the pattern, so only for short cases; the loop form in
// the library must agree with it on every input. Used by the matcher's tests
// and its fuzzing harness.
#pragma once

#include <cstdint>

namespace wild_match_reference {

using code = std::int16_t;

inline code char_at(const char* at) { return static_cast<code>(static_cast<signed char>(*at)); }

inline bool only_blanks(const char* text) {
  while (*text == ' ') ++text;
  return *text == '\0';
}

inline int match_step(const char* text, const char* pattern);

inline int match_star(const char* text, const char* pattern) {
  if (*pattern == '\0') return 1;
  for (; *text != '\0'; ++text)
    if (match_step(text, pattern)) return 1;
  return 0;
}

inline int match_class(code c, const char* text_after, const char* pattern) {
  if (c == 0) return 0;
  int members = 0;
  code lower = 0x7FFF;
  for (;;) {
    code k = char_at(pattern++);
    if (k == 0) return 0;
    if (k == ']') return members == 0 ? 0 : match_step(text_after, pattern);
    if (k == '-') {
      if (lower > c) continue;
      code upper = char_at(pattern++);
      if (upper == 0) return 0;
      if (upper >= c) ++members;
      continue;
    }
    lower = k;
    if (k == c) ++members;
  }
}

inline int match_literals(const char* text, const char* pattern) {
  for (;;) {
    code p = char_at(pattern++);
    if (p == 0) return only_blanks(text) ? 1 : 0;
    code t = char_at(text++);
    if (p == '*' || p == '?' || p == '[') return match_step(text - 1, pattern - 1);
    if (t != p) return 0;
  }
}

inline int match_step(const char* text, const char* pattern) {
  code c = char_at(text);
  const char* text_after = c != 0 ? text + 1 : text;
  if (c != 0) {
    c = static_cast<code>(c & 0x7F);
    if (c == 0) c = 0x80;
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

// 1 when the text matches the pattern, as the library's wild_match answers.
inline int wild_match(const char* text, const char* pattern) { return match_step(text, pattern); }

}  // namespace wild_match_reference
