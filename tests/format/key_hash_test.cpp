// The key hash: its value before the reduction to a slot, worked out apart
// from the code, the byte-order probe and the check byte (the slot address
// on an open database is a test of the keyed access).
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "format/key_hash.h"

namespace {

using namespace kesta;

struct hash_row {
  std::int16_t record_type;
  std::string key;
  std::int32_t value;   // worked out by hand and by a separate script
  const char* why;
};

TEST(key_hash, value_before_the_modulo) {
  const hash_row rows[] = {
      {1, "A ", 99460, "the worked example: capital A and a blank, record type 1"},
      {1, "A", 776, "odd length: the last byte is read where the walk stands"},
      {2, "\xff", 516, "bytes count as signed: 0xFF is -1"},
      {3, "ABCDEFG", 1433163984, "long enough to wrap 32 bits several times"},
      {1, std::string(8, '\xff'), 16384, "shifted-out bits are lost, not carried"},
      {255, "Zebra!", 853518820, "an upper half with its sign bit set is added as negative"},
      {7, std::string(5, '\x80'), 50729248, "the most negative byte, odd length"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(key_hash_value(r.record_type, r.key.data(), static_cast<int>(r.key.size()), 0), r.value)
        << r.why;
}

TEST(key_hash, other_byte_order_reads_each_pair_swapped) {
  const char* pairs[][2] = {{"AB", "BA"}, {"ABC", "BAC"}, {"wxyz", "xwzy"}, {"12345", "21435"}};
  for (const auto& p : pairs) {
    int n = static_cast<int>(std::string(p[0]).size());
    EXPECT_EQ(key_hash_value(1, p[0], n, 1), key_hash_value(1, p[1], n, 0)) << p[0];
  }
  EXPECT_NE(key_hash_value(1, "AB", 2, 1), key_hash_value(1, "AB", 2, 0));
  EXPECT_EQ(key_hash_value(1, "AB", 2, 1), 100104);
}

TEST(key_hash, probe_and_check_byte) {
  EXPECT_EQ(byte_order_probe(), std::endian::native == std::endian::little ? 0 : 1);
  EXPECT_EQ(key_check_byte("A ", 2), 0x61);
  EXPECT_EQ(key_check_byte("", 0), 0);
  EXPECT_EQ(key_check_byte("\x0f\xf0\xff", 3), 0x00);
}

}  // namespace
