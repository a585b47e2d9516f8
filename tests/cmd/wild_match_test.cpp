#include "cmd/wild_match.h"

#include "wild_match_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

struct Case {
  const char* text;
  const char* pattern;
  int expected;
  const char* why;
};

TEST(wild_match, cases) {
  const Case cases[] = {
      {"SETUP.BAT", "*.[Bb][Aa][Tt]", 1, "batch name, upper case"},
      {"setup.bat", "*.[Bb][Aa][Tt]", 1, "lower case"},
      {"SeTuP.bAt", "*.[Bb][Aa][Tt]", 1, "mixed case"},
      {"C:\\DIR\\X.BAT", "*.[Bb][Aa][Tt]", 1, "with drive and directories"},
      {"SETUP.BAT  ", "*.[Bb][Aa][Tt]", 1, "trailing blanks after a class"},
      {"X.BATCH", "*.[Bb][Aa][Tt]", 0, "longer extension"},
      {"XBAT", "*.[Bb][Aa][Tt]", 0, "no dot"},
      {"X.BA", "*.[Bb][Aa][Tt]", 0, "short extension"},
      {"C:", "[a-zA-Z]:*", 1, "drive alone"},
      {"c:\\db\\fields.zet", "[a-zA-Z]:*", 1, "path with drive"},
      {"1:X", "[a-zA-Z]:*", 0, "digit is no drive letter"},
      {"\\db", "[a-zA-Z]:*", 0, "path without drive"},
      {"", "", 1, "empty against empty"},
      {"   ", "", 1, "blanks only against empty"},
      {"a", "", 0, "a letter against empty"},
      {"ABC  ", "ABC", 1, "trailing blanks ignored"},
      {"ABC D", "ABC", 0, "a blank then more text"},
      {"AB", "ABC", 0, "text too short"},
      {"ABCD", "ABC", 0, "text too long"},
      {"abc", "ABC", 0, "no case folding"},
      {"", "*", 1, "star matches nothing"},
      {"anything at all", "*", 1, "star matches everything"},
      {"A", "A*", 1, "last star matches the empty rest"},
      {"A", "A**", 0, "a star that is not last never tries the empty rest"},
      {"AXYZB", "A*B", 1, "star in the middle"},
      {"AXYZ", "A*B", 0, "star in the middle, no end"},
      {"", "?", 0, "question mark needs a character"},
      {"x", "?", 1, "question mark takes one"},
      {"xy", "?", 0, "question mark takes only one"},
      {"", "[a]", 0, "a class needs a character"},
      {"x", "[-x]", 1, "leading dash has no lower bound"},
      {"-", "[-x]", 0, "leading dash is no member"},
      {"d", "[a-c-e]", 1, "second range keeps the lower bound a"},
      {"f", "[a-c-e]", 0, "beyond both ranges"},
      {"b", "[a-c]", 1, "inside a range"},
      {"d", "[a-c]", 0, "outside a range"},
      {"a", "[a", 0, "unterminated class"},
      {"a", "[a-", 0, "range cut by the end"},
      {"a", "[]", 0, "empty class"},
      {"]", "[]]", 0, "the first right bracket ends the class"},
      {"ab", "a[b]", 1, "class after a literal"},
      {"a?", "a?", 1, "question mark after a literal takes one"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kesta::wild_match(c.text, c.pattern), c.expected)
        << '"' << c.text << "\" against \"" << c.pattern << "\": " << c.why;
  }
}

// The first text character of each match step loses its top bit; inside a
// run of literal pattern characters bytes compare unchanged.
TEST(wild_match, top_bit_rule) {
  const Case cases[] = {
      {"\xC1" "BC", "ABC", 1, "first character compared by its low seven bits"},
      {"A\xC2" "C", "ABC", 0, "inside a literal run compared unchanged"},
      {"A\xC2", "A[B]", 1, "a class starts a new step"},
      {"A\xC2", "A?", 1, "a question mark starts a new step"},
      {"\x80", "?", 1, "0x80 is a character, not the end"},
      {"\x80", "", 0, "0x80 is not the end of the text"},
      {"\x80", "\x80", 0, "0x80 read as 128, the pattern byte as -128"},
      {"", "[\xFF-z]", 0, "a class with a negative lower bound at the end of the text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kesta::wild_match(c.text, c.pattern), c.expected) << c.why;
  }
}

}  // namespace


// Random texts and patterns over a small alphabet, so that wildcards,
// classes, ranges, blanks and top-bit bytes meet often. Seeded: every run
// checks the same cases.
TEST(wild_match, agrees_with_the_recursive_form_on_random_cases) {
  const std::string text_chars = "abAB -]*?[ \xA0\x80\xC1\xE1\xFF";
  const std::string pattern_chars = "abAB -]**??[[ \xA0\x80\xC1\xE1\xFF";
  std::mt19937 random(19860623);
  int matches = 0;
  for (int round = 0; round < 300000; ++round) {
    std::string text, pattern;
    for (int n = static_cast<int>(random() % 13); n > 0; --n)
      text += text_chars[random() % text_chars.size()];
    if (random() % 2 == 0) {
      for (int n = static_cast<int>(random() % 11); n > 0; --n)
        pattern += pattern_chars[random() % pattern_chars.size()];
    } else {
      // Half the patterns are made from their text, so that many match.
      for (char c : text) {
        switch (random() % 10) {
          case 0: case 1: pattern += '?'; break;
          case 2: pattern += '*'; break;
          case 3: pattern += std::string("[") + c + "-b]"; break;
          case 4: pattern += pattern_chars[random() % pattern_chars.size()]; break;
          case 5: break;
          default: pattern += c;
        }
      }
    }
    int expected = wild_match_reference::wild_match(text.c_str(), pattern.c_str());
    matches += expected;
    ASSERT_EQ(kesta::wild_match(text.c_str(), pattern.c_str()), expected)
        << "text \"" << text << "\" pattern \"" << pattern << '"';
  }
  // Both answers must be common, or the comparison shows little.
  EXPECT_GT(matches, 30000);
  EXPECT_LT(matches, 270000);
}

// A "-" takes the character after it as the class's bound only for text
// characters at or above the lower bound, so where a class ends, and whether
// a star after it is a star or a member, depends on the character: a star
// tried later may reach the end of the pattern where an earlier attempt
// reached a star.
TEST(wild_match, class_ends_where_the_character_says) {
  const Case cases[] = {
      {"b[z", "*[[a-]*z]", 1, "z: one class to the end; [: the class ends early, the star fails"},
      {"[zz", "*[[a-]*z]", 1, "the class taking [ reaches the star first"},
      {"b[y", "*[[a-]*z]", 0, "no character the class takes at the end"},
      {"[b[bz", "***[[a-]*-zx]", 1, "stars before such a class"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wild_match_reference::wild_match(c.text, c.pattern), c.expected) << c.why;
    EXPECT_EQ(kesta::wild_match(c.text, c.pattern), c.expected) << c.why;
  }
}

// Cases that took the recursive form seconds to minutes (stars) or
// overflowed its stack (a long pattern): they must simply finish, with the
// answer the rule gives.
TEST(wild_match, many_stars_and_long_patterns_finish) {
  const std::string a30(30, 'a'), a60(60, 'a');
  const struct {
    std::string text, pattern;
    int expected;
    const char* why;
  } cases[] = {
      {a30, "***********b", 0, "eleven stars, no b"},
      {a60, "********b", 0, "eight stars against 60 letters"},
      {a60 + "b", "********b", 1, "eight stars, b at the end"},
      {a60 + "b  ", "*a*a*a*a*a*a*a*a*b", 1, "stars between letters, trailing blanks"},
      {std::string(5000, 'a'), std::string(2500, '*') + "b", 0, "thousands of stars"},
      {std::string(300000, 'a'), std::string(300000, '?'), 1, "one question mark a letter"},
      {std::string(300000, 'a'), std::string(300001, '?'), 0, "one question mark too many"},
      {std::string(300000, 'a'), std::string(300000, '[') + "", 0, "unterminated classes"},
      {std::string(100000, 'a'), [] {
         std::string p;
         for (int i = 0; i < 100000; ++i) p += "[a]";
         return p;
       }(), 1, "a class a letter"},
      {std::string(200000, 'a'), std::string(200000, 'a'), 1, "a long literal run"},
      {std::string(100000, ' ') + "x", "* ", 0, "blanks before a letter after a star"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kesta::wild_match(c.text.c_str(), c.pattern.c_str()), c.expected) << c.why;
}
