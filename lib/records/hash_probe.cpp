#include "records/hash_probe.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "core/reporting.h"
#include "dict/dictionary.h"
#include "records/keyed_access.h"
#include "records/word_io.h"

namespace kesta {

namespace {

// The read-ahead of the open database; refilled at the start of every search.
struct read_ahead {
  std::int64_t address = 0;   // word address of the slot taken last
  int count = 0;              // valid slots in `bytes`
  int index = 0;              // next slot to take
  std::uint8_t bytes[READ_AHEAD_SLOTS * SLOT_SIZE] = {};
};
read_ahead ahead;

// A table shorter than the read-ahead is read only up to its end, so the
// read never reaches past HTLEND.
void refill() {
  std::int64_t slots;
  if (ahead.address + READ_AHEAD_SLOTS * SLOT_WORDS <= dict.HTLEND) {
    slots = READ_AHEAD_SLOTS;
  } else if (ahead.address < dict.HTLEND) {
    slots = (dict.HTLEND - ahead.address) / SLOT_WORDS;
  } else {
    ahead.address = dict.HTLSTRT;
    slots = std::clamp<std::int64_t>(hash_table_slots(), 0, READ_AHEAD_SLOTS);
  }
  dread(dict.volume_handles[0], static_cast<std::int32_t>(ahead.address), ahead.bytes,
        static_cast<std::int16_t>(slots * SLOT_WORDS));
  ahead.count = static_cast<int>(slots);
  ahead.index = 0;
}

hash_slot take() {
  hash_slot s{};
  read_slot(ahead.bytes + SLOT_SIZE * ahead.index, s);
  ++ahead.index;
  return s;
}

}  // namespace

void hcheck_wide(std::int64_t address) {
  if (address <= dict.HTLEND && address >= dict.HTLSTRT) return;
  char notes[96];
  std::snprintf(notes, sizeof notes, "(hcheck) HTLEND %ld HTLSTRT %ld lloc %" PRId64,
                static_cast<long>(dict.HTLEND), static_cast<long>(dict.HTLSTRT), address);
  error(notes, 1);
}

void hcheck(std::int32_t address) { hcheck_wide(address); }

std::int64_t hash_table_slots() {
  return (static_cast<std::int64_t>(dict.HTLEND) - dict.HTLSTRT) / SLOT_WORDS;
}

hash_slot probe_first(std::int64_t address) {
  ahead.address = address;
  hcheck_wide(ahead.address);
  refill();
  return take();
}

hash_slot probe_next() {
  ahead.address += SLOT_WORDS;
  hcheck_wide(ahead.address);
  if (ahead.index >= ahead.count) refill();
  return take();
}

}  // namespace kesta
