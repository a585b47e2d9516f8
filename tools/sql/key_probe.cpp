#include "sql/key_probe.h"

#include <algorithm>
#include <cstring>

#include "format/key_hash.h"
#include "format/layout.h"
#include "export/column_map.h"
#include "read/record_walk.h"

namespace kesta::dbtool {

namespace {

constexpr int KEY_LIMIT = 256;
constexpr int SLOTS_AHEAD = 50;   // slots read at a time, as the record layer reads them

}  // namespace

int searchable_key_field(const db_layout& l, int r) {
  if (!l.geometry_ok || l.h.HTLTH <= 0 || r < 1 || r > l.h.NREC || r > 0xFF) return 0;
  int f = l.key_field[static_cast<std::size_t>(r)];
  if (f < 1 || f > l.h.NFLD) return 0;
  const field_entry& e = l.fields[static_cast<std::size_t>(f)];
  int size = field_storage_size(e.type_code, e.length);
  if (e.record_type != r || e.word_offset != REC_KEY || size < 1 || size > KEY_LIMIT) return 0;
  if (REC_KEY - 1 + (size + 1) / 2 > l.record_length[static_cast<std::size_t>(r)]) return 0;
  return f;
}

std::vector<probe_match> probe_key(db_file& file, const db_layout& l, int r, const std::uint8_t* key, int size,
                                   probe_counts& counts) {
  std::vector<probe_match> found;
  if (searchable_key_field(l, r) == 0) return found;
  ++counts.probes;
  const std::int64_t slots = l.h.HTLTH;
  const std::int64_t table = 2 * static_cast<std::int64_t>(l.h.HTLSTRT);   // byte position of slot 0
  const std::uint8_t check = key_check_byte(key, size);
  const std::int64_t allocated = allocated_records(l, r);
  const auto record_bytes = static_cast<std::size_t>(2 * l.record_length[static_cast<std::size_t>(r)]);
  std::vector<std::uint8_t> record(record_bytes);
  std::uint8_t ahead[SLOTS_AHEAD * SLOT_SIZE];

  std::int64_t slot = key_hash_slot(key_hash_value(static_cast<std::int16_t>(r), key, size, byte_order_probe()),
                                    static_cast<std::int32_t>(slots));
  std::int64_t have = 0, at = 0;   // slots in `ahead`, and the next one to take
  // One round through every slot at most: a table without an empty slot
  // would be searched without end.
  for (std::int64_t visited = 0; visited < slots; ++visited, ++slot, ++at) {
    if (slot >= slots) {
      slot = 0;
      have = 0;
    }
    if (at >= have) {
      have = std::min<std::int64_t>(SLOTS_AHEAD, slots - slot);
      std::size_t want = static_cast<std::size_t>(have) * SLOT_SIZE;
      if (file.read_at(table + SLOT_SIZE * slot, ahead, want) != want) break;   // the table runs past the file
      at = 0;
    }
    hash_slot s{};
    read_slot(ahead + SLOT_SIZE * at, s);
    if (s.record_number == SLOT_EMPTY) break;
    if (s.record_number == SLOT_DELETED || s.record_type != r || (s.check != 0 && s.check != check)) continue;
    if (s.record_number < 1 || s.record_number > allocated) continue;
    std::int64_t position = record_position(l, r, s.record_number);
    if (position < 0) continue;
    ++counts.records;
    if (file.read_at(position, record.data(), record_bytes) != record_bytes) continue;
    if (!record_in_use(record.data())) continue;   // free: no row
    if (std::memcmp(record.data() + 2 * (REC_KEY - 1), key, static_cast<std::size_t>(size)) != 0) continue;
    // A record two slots name is one row.
    bool seen = std::any_of(found.begin(), found.end(), [&](const probe_match& m) { return m.number == s.record_number; });
    if (!seen) found.push_back({s.record_number, record});
  }
  std::sort(found.begin(), found.end(), [](const probe_match& a, const probe_match& b) { return a.number < b.number; });
  return found;
}

}  // namespace kesta::dbtool
