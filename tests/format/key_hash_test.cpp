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

TEST(key_hash, four_keys_at_once_hash_as_each_alone) {
  // The worked rows side by side, in every length from 1 to 40 and both
  // orders: each value that of the key alone.
  std::uint32_t state = 17;
  auto next_byte = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(state >> 16);
  };
  for (int n = 1; n <= 40; ++n) {
    for (int order : {0, 1}) {
      std::uint8_t bytes[4][40];
      for (auto& key : bytes)
        for (std::uint8_t& b : key) b = next_byte();
      const std::uint8_t* keys[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
      for (std::int16_t record_type : {1, 255}) {
        std::int32_t values[4];
        key_hash_values4(record_type, keys, n, order, values);
        for (int k = 0; k < 4; ++k)
          EXPECT_EQ(values[k], key_hash_value(record_type, keys[k], n, order))
              << "length " << n << ", order " << order << ", key " << k;
      }
    }
  }
}

}  // namespace
