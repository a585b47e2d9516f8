// The consistency rule of the header test, on its limits.
#include <gtest/gtest.h>

#include <cstdint>

#include "header_test.h"

namespace {

TEST(header_inconsistent, holds_only_for_a_hash_table_of_three_word_slots_and_a_gap_of1_to512_words) {
  struct row {
    std::int32_t start, end, length, data_area;
    int inconsistent;
    const char* why;
  };
  // In the fitting rows end is start + 3 * length, as 401 + 3 * 64 = 593, and data_area - end is 1
  // to 512, as 1105 - 593 = 512. The last two rows would pass in wrapping 32-bit arithmetic: 3 *
  // 0x55555556 gives 2, and 1 + 2 = 3; -2147483647 - 0x7FFFFFFF gives 2, a gap within range.
  const row rows[] = {
      {401, 593, 64, 768, 0, "a table of 64 slots and a data area 175 words on"},
      {0, 192, 64, 300, 1, "the table cannot start at word 0"},
      {-5, 187, 64, 300, 1, "nor before it"},
      {401, 401, 0, 402, 1, "an empty table"},
      {401, 594, 64, 768, 1, "one word more than 64 slots"},
      {401, 593, 64, 593, 1, "no gap before the data area"},
      {401, 593, 64, 594, 0, "a gap of one word"},
      {401, 593, 64, 1105, 0, "a gap of 512 words"},
      {401, 593, 64, 1106, 1, "a gap of 513 words"},
      {1, 3, 0x55555556, 100, 1, "three times the length wraps to 2 in 32 bits, which is no fit"},
      {1, 0x7FFFFFFF, 0x2AAAAAAA, -2147483647, 1, "a data area whose gap wraps in 32 bits"},
  };
  for (const row& r : rows)
    EXPECT_EQ(kesta::header_inconsistent(r.start, r.end, r.length, r.data_area), r.inconsistent) << r.why;
}

}  // namespace
