#include "reindex/table_build.h"

#include <cstring>
#include <string>

#include "format/key_hash.h"
#include "reindex/reindex_errors.h"

namespace kesta {

namespace {

constexpr int FILTER_BITS_PER_KEY = 8;
constexpr std::int64_t FILTER_LIMIT = 16LL << 20;   // bytes; more keys only mean more reads back

}  // namespace

table_builder::table_builder(const table_file& file, const reindex_layout& layout)
    : file_(file),
      layout_(layout),
      table_(static_cast<std::size_t>(layout.slots) * SLOT_SIZE),
      filter_(layout.keyed_records(), FILTER_BITS_PER_KEY, FILTER_LIMIT),
      earlier_key_(256) {}

bool table_builder::same_key(const keyed_type& t, std::int32_t earlier, const std::uint8_t* key) {
  file_.read_at(t.record_byte(earlier) + 2 * (REC_KEY - 1), earlier_key_.data(), static_cast<std::size_t>(t.key_bytes));
  return std::memcmp(earlier_key_.data(), key, static_cast<std::size_t>(t.key_bytes)) == 0;
}

void table_builder::enter(const keyed_type& t, std::int64_t n, const std::uint8_t* key) {
  ++keys_;
  if (keys_ >= layout_.slots) return;   // no room: the last empty slot stays empty
  const std::int64_t slots = layout_.slots;
  const std::uint8_t check = key_check_byte(key, t.key_bytes);
  const bool maybe_seen = filter_.add(key_filter::print_of(t.record_type, key, t.key_bytes));
  std::int64_t i = key_hash_slot(key_hash_value(t.record_type, key, t.key_bytes, byte_order_probe()),
                                 static_cast<std::int32_t>(slots));
  for (;;) {
    std::uint8_t* at = table_.data() + i * SLOT_SIZE;
    hash_slot slot{};
    read_slot(at, slot);
    if (slot.record_number == SLOT_EMPTY) {
      write_slot(at, {static_cast<std::uint8_t>(t.record_type), check, static_cast<std::int32_t>(n)});
      return;
    }
    if (maybe_seen && slot.record_type == t.record_type && slot.check == check &&
        same_key(t, slot.record_number, key))
      throw reindex_refusal("records " + std::to_string(slot.record_number) + " and " + std::to_string(n) + " of " +
                            layout_.label(t.record_type) + " have the same key: a search could only find the first");
    i = i + 1 == slots ? 0 : i + 1;
  }
}

void table_builder::check_room() const {
  if (keys_ < layout_.slots) return;
  throw reindex_refusal("its hash table has " + std::to_string(layout_.slots) + " slots, and the " +
                        std::to_string(keys_) + " keyed records in use need " + std::to_string(keys_ + 1) +
                        " (one more, left empty, ends a search for a key that is not there); the number of "
                        "slots is part of the schema: give it more with zetc (hash SLOTS) and rebuild the file");
}

}  // namespace kesta
