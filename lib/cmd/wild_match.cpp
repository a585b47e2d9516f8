// The wildcard matcher, as loops: no recursion, and time at worst the text's
// length times the pattern's.
//
// Between two stars the pattern takes a fixed number of text characters
// (each "?", class and literal takes one), so the later a star's attempt
// starts, the later it reaches the next star, and a star that starts later
// can only try fewer text positions. Once one attempt after a star reaches
// the next star, that star decides the whole match: no earlier star needs to
// be tried again.
#include "cmd/wild_match.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kesta {
namespace {

using code = std::int16_t;

// Characters compare as signed bytes widened to 16 bits.
code char_at(const char* at) { return static_cast<code>(static_cast<signed char>(*at)); }

struct text_view {
  const char* start;
  std::size_t blank_tail;   // from here to the end the text holds only blanks

  bool only_blanks(const char* at) const {
    return static_cast<std::size_t>(at - start) >= blank_tail;
  }
};

text_view view_of(const char* text) {
  std::size_t length = std::strlen(text);
  std::size_t tail = length;
  while (tail > 0 && text[tail - 1] == ' ') --tail;
  return {text, tail};
}

// How a run of the pattern up to its next star ended.
enum class run_end { no_match, match, star };

// One class, pattern just after "[". `c` is the text character it must take.
// True when it takes it; `pattern` is then just after the "]".
bool class_takes(code c, const char*& pattern) {
  if (c == 0) return false;   // no character to take
  int members = 0;
  code lower = 0x7FFF;
  for (;;) {
    code k = char_at(pattern++);
    if (k == 0) return false;   // an unterminated class never matches
    if (k == ']') return members != 0;
    if (k == '-') {
      if (lower > c) continue;  // no lower bound yet: the next one is a member
      code upper = char_at(pattern++);
      if (upper == 0) return false;
      if (upper >= c) ++members;
      continue;
    }
    lower = k;
    if (k == c) ++members;
  }
}

// Matches from `text` and `pattern` up to the pattern's next star or end. On
// `star`, `text` is where the star's text begins and `pattern` just after it.
run_end match_run(const text_view& view, const char*& text, const char*& pattern) {
  for (;;) {
    // A match step: its first text character is taken by its low seven bits.
    code c = char_at(text);
    const char* text_after = c != 0 ? text + 1 : text;
    if (c != 0) {
      c = static_cast<code>(c & 0x7F);
      if (c == 0) c = 0x80;   // 0x80 must not read as the end
    }
    code p = char_at(pattern++);
    switch (p) {
      case 0:
        return c == 0 || (c == ' ' && view.only_blanks(text_after)) ? run_end::match
                                                                    : run_end::no_match;
      case '*':
        return run_end::star;
      case '?':
        if (c == 0) return run_end::no_match;
        text = text_after;
        continue;
      case '[':
        if (!class_takes(c, pattern)) return run_end::no_match;
        text = text_after;
        continue;
      default:
        break;
    }
    if (p != c) return run_end::no_match;
    // A run of literal characters compares the text bytes unchanged.
    text = text_after;
    for (;;) {
      code lp = char_at(pattern);
      if (lp == 0) return view.only_blanks(text) ? run_end::match : run_end::no_match;
      if (lp == '*' || lp == '?' || lp == '[') break;   // a new match step starts here
      if (char_at(text) != lp) return run_end::no_match;
      ++text;
      ++pattern;
    }
  }
}

}  // namespace

int wild_match(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return 0;
  const text_view view = view_of(text);
  run_end end = match_run(view, text, pattern);
  while (end == run_end::star) {
    // A star at the end takes the rest of the text, nothing included.
    if (*pattern == '\0') return 1;
    // Otherwise it takes each length of text in turn, never the whole rest.
    const char* after_star = pattern;
    end = run_end::no_match;
    for (const char* from = text; *from != '\0' && end == run_end::no_match; ++from) {
      text = from;
      pattern = after_star;
      end = match_run(view, text, pattern);
    }
  }
  return end == run_end::match ? 1 : 0;
}

}  // namespace kesta
