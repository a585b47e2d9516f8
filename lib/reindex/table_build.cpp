#include "reindex/table_build.h"

#include <bit>
#include <string>

#include "format/key_hash.h"
#include "reindex/record_stream.h"
#include "reindex/reindex_errors.h"

namespace kesta {

namespace {

constexpr std::uint64_t ALL = ~std::uint64_t{0};

std::size_t words_for(std::int64_t bits) { return static_cast<std::size_t>((bits + 63) / 64); }

// First bit at or after `from` that is clear in `bits` (of `count` words),
// not wrapping; `count` x 64 when there is none.
std::int64_t first_clear(const std::vector<std::uint64_t>& bits, std::int64_t from) {
  std::size_t w = static_cast<std::size_t>(from / 64);
  if (w >= bits.size()) return static_cast<std::int64_t>(bits.size()) * 64;
  std::uint64_t free = ~bits[w] & (ALL << (from % 64));
  while (free == 0) {
    if (++w == bits.size()) return static_cast<std::int64_t>(bits.size()) * 64;
    free = ~bits[w];
  }
  return static_cast<std::int64_t>(w) * 64 + std::countr_zero(free);
}

}  // namespace

table_builder::table_builder(const reindex_layout& layout, std::vector<std::uint8_t>& table)
    : layout_(layout), table_(table), used_(words_for(layout.slots), 0), full_(words_for(words_for(layout.slots)), 0) {
  // The bits past the last slot count as used, so that no probe stops there;
  // and so do those of full_ past the last word.
  const std::int64_t slots = layout.slots;
  if (slots % 64 != 0) used_.back() |= ALL << (slots % 64);
  if (used_.back() == ALL) full_[(used_.size() - 1) / 64] |= std::uint64_t{1} << ((used_.size() - 1) % 64);
  if (used_.size() % 64 != 0) full_.back() |= ALL << (used_.size() % 64);
}

std::int64_t table_builder::take_empty_from(std::int64_t slot) {
  for (int round = 0; round < 2; ++round, slot = 0) {
    std::size_t w = static_cast<std::size_t>(slot / 64);
    std::uint64_t free = ~used_[w] & (ALL << (slot % 64));
    if (free == 0) {
      // The next word that is not full, by the words of full_.
      const std::int64_t next = first_clear(full_, static_cast<std::int64_t>(w) + 1);
      if (next >= static_cast<std::int64_t>(used_.size())) continue;   // none up to the end: wrap
      w = static_cast<std::size_t>(next);
      free = ~used_[w];
    }
    const std::int64_t found = static_cast<std::int64_t>(w) * 64 + std::countr_zero(free);
    used_[w] |= std::uint64_t{1} << (found % 64);
    if (used_[w] == ALL) full_[w / 64] |= std::uint64_t{1} << (w % 64);
    return found;
  }
  return -1;   // not reached: a slot is always left empty
}

void table_builder::enter_piece(const keyed_type& t, std::int64_t first, const std::uint8_t* records,
                                std::int64_t count) {
  const int order = byte_order_probe();
  const auto slots = static_cast<std::int32_t>(layout_.slots);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t* record = records + i * t.record_bytes;
    if (!record_in_use(record)) continue;
    if (++keys_ >= layout_.slots) continue;   // no room: the last empty slot stays empty
    const std::uint8_t* key = record_key(record);
    const std::int64_t home = key_hash_slot(key_hash_value(t.record_type, key, t.key_bytes, order), slots);
    const std::int64_t slot = take_empty_from(home);
    write_slot(table_.data() + slot * SLOT_SIZE, {static_cast<std::uint8_t>(t.record_type),
                                                 key_check_byte(key, t.key_bytes), static_cast<std::int32_t>(first + i)});
  }
}

void check_room(const reindex_layout& layout, std::int64_t keys) {
  if (keys < layout.slots) return;
  throw reindex_refusal("its hash table has " + std::to_string(layout.slots) + " slots, and the " +
                        std::to_string(keys) + " keyed records in use need " + std::to_string(keys + 1) +
                        " (one more, left empty, ends a search for a key that is not there); the number of "
                        "slots is part of the schema: change it with zetc");
}

}  // namespace kesta
