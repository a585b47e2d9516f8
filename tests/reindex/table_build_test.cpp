// The table build against the plainest probing there is, slot by slot, on
// tables of every size from 1 to 300 slots (the used-slot bitmap's word
// edges among them), filled up to one empty slot with keys of many homes
// and of a few.
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>
#include <random>
#include <vector>

#include "format/key_hash.h"
#include "format/layout.h"
#include "reindex/table_build.h"

namespace {

using namespace kesta;

constexpr int RECORD_BYTES = 8;   // type, status, a 4-byte key

// Records 1 .. keys of type 1 in use, with keys drawn from `spread` values.
std::vector<std::uint8_t> records_of(std::int64_t keys, std::uint32_t spread, std::mt19937& random) {
  std::vector<std::uint8_t> records(static_cast<std::size_t>(keys * RECORD_BYTES));
  std::uniform_int_distribution<std::uint32_t> draw(0, spread - 1);
  for (std::int64_t n = 0; n < keys; ++n) {
    std::uint8_t* r = records.data() + n * RECORD_BYTES;
    put_int16(r, n % 5 == 4 ? 0 : 1);   // every fifth record free
    const std::uint32_t key = draw(random) * 2654435761U;
    std::memcpy(r + 4, &key, 4);
  }
  return records;
}

std::vector<std::uint8_t> probed_slot_by_slot(std::int64_t slots, const std::vector<std::uint8_t>& records) {
  std::vector<std::uint8_t> table(static_cast<std::size_t>(slots * SLOT_SIZE));
  for (std::size_t n = 0; n * RECORD_BYTES < records.size(); ++n) {
    const std::uint8_t* r = records.data() + n * RECORD_BYTES;
    if (get_int16(r) <= 0) continue;
    std::int64_t i = key_hash_slot(key_hash_value(1, r + 4, 4, byte_order_probe()), static_cast<std::int32_t>(slots));
    while (get_int32(table.data() + i * SLOT_SIZE + SLOT_RECORD) != 0) i = (i + 1) % slots;
    write_slot(table.data() + i * SLOT_SIZE, {1, key_check_byte(r + 4, 4), static_cast<std::int32_t>(n + 1)});
  }
  return table;
}

TEST(table_build, every_table_size_gives_the_table_of_plain_probing) {
  std::mt19937 random(19);
  for (std::int64_t slots = 1; slots <= 300; ++slots) {
    for (std::uint32_t spread : {1000000U, 3U}) {
      // As many records in use as leave one slot empty.
      const std::int64_t in_use = slots - 1, records = in_use + in_use / 4;
      const std::vector<std::uint8_t> image = records_of(records, spread, random);
      reindex_layout layout;
      layout.slots = slots;
      keyed_type t;
      t.record_type = 1;
      t.key_bytes = 4;
      t.record_bytes = RECORD_BYTES;
      t.records = records;
      t.per_extent = records + 1;
      layout.types.push_back(t);
      std::vector<std::uint8_t> table(static_cast<std::size_t>(slots * SLOT_SIZE));
      table_builder builder(layout, table);
      builder.enter_piece(layout.types[0], 1, image.data(), records);
      std::int64_t used = 0;
      for (std::int64_t n = 0; n < records; ++n) used += get_int16(image.data() + n * RECORD_BYTES) > 0 ? 1 : 0;
      ASSERT_EQ(builder.keys(), used) << slots << " slots";
      ASSERT_EQ(table, probed_slot_by_slot(slots, image)) << slots << " slots, keys of " << spread << " values";
    }
  }
}

TEST(table_build, a_table_with_no_room_is_refused_with_both_numbers) {
  reindex_layout layout;
  layout.slots = 3;
  EXPECT_NO_THROW(check_room(layout, 2));
  try {
    check_room(layout, 3);
    ADD_FAILURE() << "3 keys in 3 slots were let through";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("has 3 slots, and the 3 keyed records in use need 4"), std::string::npos)
        << e.what();
  }
}

}  // namespace
