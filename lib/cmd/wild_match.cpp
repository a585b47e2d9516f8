// The wildcard matcher, as loops: no recursion, and every star tried from
// each text position at most once.
//
// Between stars the match is fixed: from a text position a run of the
// pattern fails, matches, or reaches one next star. A star tried from a
// text position tries every later one too, so once a star has failed from
// a position it fails from every later one: each star keeps the lowest
// position it failed from, and an attempt that reaches it there or later
// is a failure at once. Which star a run reaches is not always the next one
// in the pattern (a class's "-" takes the character after it as its bound
// only for text characters at or above the class's lower bound, so "]" and
// "*" may end a class for one character and stand inside it for another),
// so the stars are searched in depth, with the stars being tried on a list
// of their own rather than on the call stack.
#include "cmd/wild_match.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

// A star being tried: the pattern just after it, and the next and the last
// text positions to try it from (the last one is past the end, or where it
// failed before).
struct star_attempt {
  const char* pattern;
  const char* from;
  const char* until;
  const char* first;   // where it started: from here on it fails, if it does
};

}  // namespace

int wild_match(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return 0;
  const text_view view = view_of(text);
  const char* const pattern_start = pattern;
  const char* const text_end = text + std::strlen(text);
  run_end end = match_run(view, text, pattern);
  if (end != run_end::star) return end == run_end::match ? 1 : 0;

  // Per pattern position just after a star: the lowest text position the
  // star has failed from (text_end while it has not failed).
  std::vector<const char*> failed_from(std::strlen(pattern_start) + 1, text_end);
  std::vector<star_attempt> trying;
  // A star not at the end takes each length of text in turn, never the
  // whole rest.
  auto reach_star = [&](const char* at_text, const char* after_star) {
    const char* until = failed_from[static_cast<std::size_t>(after_star - pattern_start)];
    if (at_text < until) trying.push_back({after_star, at_text, until, at_text});
  };
  // A star at the end takes the rest of the text, nothing included.
  if (*pattern == '\0') return 1;
  reach_star(text, pattern);
  while (!trying.empty()) {
    star_attempt& top = trying.back();
    if (top.from == top.until) {
      failed_from[static_cast<std::size_t>(top.pattern - pattern_start)] = top.first;
      trying.pop_back();
      continue;
    }
    const char* run_text = top.from++;
    const char* run_pattern = top.pattern;
    end = match_run(view, run_text, run_pattern);
    if (end == run_end::match) return 1;
    if (end == run_end::star) {
      if (*run_pattern == '\0') return 1;
      reach_star(run_text, run_pattern);   // may move `top`
    }
  }
  return 0;
}

}  // namespace kesta
