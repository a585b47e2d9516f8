#include "records/keyed_access.h"

#include <cstdio>
#include <cstring>

#include "core/reporting.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "records/field_size.h"
#include "records/hash_probe.h"
#include "format/key_hash.h"
#include "format/layout.h"
#include "records/record_position.h"

namespace kesta {

namespace {

// Word address of the home slot, in 64-bit arithmetic: a damaged header may
// put it outside 32 bits, and hcheck then reports it.
std::int64_t home_slot(std::int16_t record_type, const void* key, int n) {
  if (dict.HTLTH <= 0) {
    char notes[64];
    std::snprintf(notes, sizeof notes, "key_hash (HTLTH %ld)", static_cast<long>(dict.HTLTH));
    error(notes, 1);
  }
  std::int32_t h = key_hash_slot(key_hash_value(record_type, key, n, byte_order_probe()), dict.HTLTH);
  return dict.HTLSTRT + static_cast<std::int64_t>(SLOT_WORDS) * h;
}

// The key field entry and its size come from the file; a key that the
// scratch buffer cannot hold is a damaged dictionary, not a short compare.
int checked_key_length(std::int16_t record_type) {
  std::int16_t field = dict.key_field[record_type];
  int n = key_length(record_type);
  if (field != 0 && (field > dict.NFLD || field < 0 || n < 0 || n > KEY_MAX)) {
    char notes[96];
    std::snprintf(notes, sizeof notes, "access (rnum=%d, key field=%d, key length=%d)",
                  record_type, field, n);
    error(notes, -1);
  }
  return n;
}

// A slot worth reading the record of: in use, of the type, and with no
// check byte or the key's.
bool candidate(const hash_slot& slot, std::int16_t record_type, std::uint8_t check) {
  if (slot.record_number == SLOT_DELETED) return false;
  if (slot.record_type != record_type) return false;
  return slot.check == 0 || slot.check == check;
}

// True when the record in the slot is of the type and holds the key; its
// status word goes to `status`.
bool record_holds_key(std::int16_t record_type, std::int32_t number, const void* key, int n,
                      std::uint16_t& status) {
  std::uint8_t scratch[KEY_MAX];
  rloc(record_type, number);
  gett(record_type, REC_TYPE, scratch, 2);
  if (get_int16(scratch) != record_type) return false;
  status = static_cast<std::uint16_t>(get_int16(scratch + 2));
  gett(record_type, REC_KEY, scratch, static_cast<std::int16_t>((n + 1) / 2));
  return std::memcmp(scratch, key, static_cast<std::size_t>(n)) == 0;
}

}  // namespace

std::int16_t key_length(std::int16_t record_type) {
  if (record_type < 1 || record_type > dict.NREC) return 0;
  std::int16_t field = dict.key_field[record_type];
  if (field == 0) return 0;
  return field_size(field);
}

std::int32_t key_hash(std::int16_t record_type, const void* key) {
  return static_cast<std::int32_t>(home_slot(record_type, key, key_length(record_type)));
}

std::int16_t access(std::int16_t record_type, const void* key) {
  db_open("file.db", 0);
  check_rnum(record_type, "access", uerror);
  int n = checked_key_length(record_type);
  if (n == 0) return -1;

  std::uint8_t check = key_check_byte(key, n);
  // A table without an empty slot would be searched without end: one round
  // through every slot is enough.
  std::int64_t slots = hash_table_slots();
  hash_slot slot = probe_first(home_slot(record_type, key, n));
  for (std::int64_t visited = 1; slot.record_number != SLOT_EMPTY; ++visited) {
    if (candidate(slot, record_type, check)) {
      std::uint16_t status = 0;
      if (record_holds_key(record_type, slot.record_number, key, n, status))
        return (status & REC_STATUS_FLAG) != 0 ? 1 : 0;
    }
    if (visited >= slots) break;
    slot = probe_next();
  }
  rloc(record_type, 0);
  return -2;
}

}  // namespace kesta
