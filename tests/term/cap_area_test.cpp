// The strings kept at start-up when escaped colons let each one run on over
// the fields after it: together they pass the length of the entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "term/screen.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

using namespace kesta;

using cap_area_test = terminal_test;

// What a string capability decodes to when its text starts at `from`: every
// escaped colon is a colon and none ends the string.
std::string run_on(const std::string& entry, std::size_t from) {
  std::string decoded;
  for (std::size_t i = from; i < entry.size(); ++i) {
    if (entry[i] == '\\' && i + 1 < entry.size()) ++i;
    decoded += entry[i];
  }
  return decoded;
}

TEST_F(cap_area_test, strings_that_run_over_later_fields_are_all_kept_whole) {
  // Every capability of the table, each "xx=\:", under 1024 characters.
  std::string entry = "t:";
  for (const cap_table_entry& c : cap_table) entry += std::string(c.name) + "=\\:";
  ASSERT_LE(entry.size(), static_cast<std::size_t>(CAP_ENTRY_MAX));
  start_with(entry + "\n", "t");
  EXPECT_EQ(errors.take(), "");

  std::size_t total = 0;
  for (int index = 0; index < CAP_TABLE_SIZE; ++index) {
    const cap_table_entry& c = cap_table[index];
    SCOPED_TRACE(c.name);
    // nm is present, so ue, se and re send its string.
    bool normal = index == CAP_UE || index == CAP_SE || index == CAP_RE;
    std::size_t at = entry.find(std::string(normal ? "nm" : c.name) + "=\\:");
    ASSERT_NE(at, std::string::npos);
    // The present flag of xs tells the flag, which a string is not.
    ASSERT_EQ(c.present, index == CAP_XS ? 0 : 1);
    const std::string expected = run_on(entry, at + 3);
    EXPECT_EQ(std::string(c.string), expected);
    total += expected.size() + 1;
  }
  EXPECT_GT(total, static_cast<std::size_t>(CAP_ENTRY_SIZE) * 4);  // far past the entry

  // The last and the first strings are sent whole.
  term_put(CAP_IS);
  EXPECT_EQ(screen.take(), ":");
  term_put(CAP_PS);
  EXPECT_EQ(screen.take(), run_on(entry, 5));
}

}  // namespace
}  // namespace kesta_test
