#include "cmd/wild_match.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* text;
  const char* pattern;
  int expected;
  const char* why;
};

TEST(WildMatch, Cases) {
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
TEST(WildMatch, TopBitRule) {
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
