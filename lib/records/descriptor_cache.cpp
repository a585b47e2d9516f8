/*
 * Keeps raw descriptor bytes in a few slots shared by all record types, with a table in dict
 * giving each type's slot. Reading claims a slot, then fills it from the first volume; writing
 * sends the slot's bytes back. Both also carry the header values, which live once in dict and not
 * per type.
 */
#include "records/descriptor_cache.h"

#include <cstdio>

#include "core/reporting.h"
#include "dict/dictionary.h"
#include "records/record_position.h"
#include "records/word_io.h"

namespace kesta {

namespace {

// The file calls take positions and lengths in words, so byte figures are divided here.
constexpr std::int32_t HEADER_VALUES_WORD = HDR_VALUES / WORD_BYTES;
constexpr std::int16_t HEADER_VALUES_WORDS = HEADER_VALUES_SIZE / WORD_BYTES;
constexpr std::int16_t DESCRIPTOR_WORDS = DESCRIPTOR_SIZE / WORD_BYTES;

std::int32_t descriptor_word(std::int16_t record_type) {
  return static_cast<std::int32_t>(descriptor_position(record_type) / WORD_BYTES);
}

}  // namespace

// The pointer belongs to the slot, not the type: once the slot is reused, it shows another type's
// bytes.
std::uint8_t* cached_descriptor_bytes(std::int16_t record_type) {
  return dict.desc_cache[static_cast<std::size_t>(dict.desc_slot[record_type])].data();
}

std::int16_t descriptor_slot(std::int16_t record_type) {
  if (dict.desc_slot[record_type] != NOT_CACHED) return dict.desc_slot[record_type];
  auto slots = static_cast<std::int16_t>(dict.desc_cache.size());
  // With 10 slots, handing out slot 9 leaves next_slot at 10, and the next miss wraps to 0.
  if (dict.next_slot >= slots) dict.next_slot = 0;
  for (int r = 1; r <= dict.NREC; ++r) {
    if (dict.desc_slot[r] != dict.next_slot) continue;
    // The old owner's bytes are not written back, so changes must go through write_descriptor
    // before another type can claim the slot.
    dict.desc_slot[r] = NOT_CACHED;
    break;
  }
  dict.desc_slot[record_type] = dict.next_slot;
  return dict.next_slot++;
}

bool descriptor_cached(std::int16_t record_type) {
  return dict.desc_slot[record_type] != NOT_CACHED;
}

// The result is a decoded copy; changing it does not alter the cached bytes.
record_descriptor cached_descriptor(std::int16_t record_type) {
  record_descriptor d{};
  read_descriptor_bytes(cached_descriptor_bytes(record_type), d);
  return d;
}

void load_descriptor(std::int16_t record_type) {
  dread(dict.volume_handles[0], descriptor_word(record_type), cached_descriptor_bytes(record_type),
        DESCRIPTOR_WORDS);
}

void read_descriptor(std::int16_t record_type) {
  check_rnum(record_type, "read_descriptor", error);
  // Must come before load_descriptor, which uses the type's slot number as an index. A type
  // already cached is still read again, replacing unwritten changes.
  descriptor_slot(record_type);
  std::uint8_t values[HEADER_VALUES_SIZE];
  dread(dict.volume_handles[0], HEADER_VALUES_WORD, values, HEADER_VALUES_WORDS);
  read_header_values(values, dict.header_values);
  load_descriptor(record_type);
}

void write_descriptor(std::int16_t record_type) {
  check_rnum(record_type, "write_descriptor", error);
  if (!descriptor_cached(record_type)) {
    // Nothing to write back: writing a slot another type owns would damage it.
    char notes[64];
    std::snprintf(notes, sizeof notes, "write_descriptor (rnum=%d not cached)", record_type);
    error(notes, -1);
  }
  std::uint8_t values[HEADER_VALUES_SIZE];
  write_header_values(values, dict.header_values);
  dwrit(dict.volume_handles[0], HEADER_VALUES_WORD, values, HEADER_VALUES_WORDS);
  dwrit(dict.volume_handles[0], descriptor_word(record_type), cached_descriptor_bytes(record_type),
        DESCRIPTOR_WORDS);
}

}  // namespace kesta
