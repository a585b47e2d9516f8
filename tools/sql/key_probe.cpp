/*
 * Finds records by key through the file's hash table, without a scan. probe_key hashes the key to
 * a home slot and walks on from there, taking slots from slot_cache and candidate records from
 * record_cache, and lets the full key bytes decide. Both caches file their blocks by number alone,
 * so one pair must serve a single file and record type. A pointer they return may lead into a
 * buffer that a later call overwrites; matches are therefore copied out.
 */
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

}  // namespace

int searchable_key_field(const db_layout& l, int r) {
  // The order matters: r is checked before it indexes key_field, and f before it indexes fields.
  if (!l.geometry_ok || l.h.HTLTH <= 0 || r < 1 || r > l.h.NREC || r > 0xFF) return 0;
  int f = l.key_field[static_cast<std::size_t>(r)];
  if (f < 1 || f > l.h.NFLD) return 0;
  const field_entry& e = l.fields[static_cast<std::size_t>(f)];
  int size = field_storage_size(e.type_code, e.length);
  if (e.record_type != r || e.word_offset != REC_KEY || size < 1 || size > KEY_LIMIT) return 0;
  // Lengths are in words and the key starts at word 3: a key of 5 bytes takes 3 words, so the
  // record needs at least 5. The comparison in probe_key relies on this to stay inside the record.
  if (REC_KEY - 1 + (size + 1) / 2 > l.record_length[static_cast<std::size_t>(r)]) return 0;
  return f;
}

const std::uint8_t* slot_cache::block(db_file& file, std::int64_t table, std::int64_t slots, std::int64_t b,
                                      probe_counts& counts) {
  auto found = kept_.find(b);
  if (found != kept_.end()) return found->second.data();
  const std::int64_t first = b * BLOCK_SLOTS;
  // The last block may be short: of 2500 slots, block 2 holds 452.
  const auto bytes = static_cast<std::size_t>(std::min(BLOCK_SLOTS, slots - first)) * SLOT_SIZE;
  std::vector<std::uint8_t>& into = bytes_ + bytes <= LIMIT_BYTES ? kept_[b] : passing_;
  into.resize(bytes);
  ++counts.reads;
  if (file.read_at(table + SLOT_SIZE * first, into.data(), bytes) != bytes) {   // the table runs past the file
    // kept_[b] has already made an entry; left there, it would pass for a block that was read.
    kept_.erase(b);
    return nullptr;
  }
  if (&into != &passing_) bytes_ += bytes;
  return into.data();
}

const std::uint8_t* record_cache::record(db_file& file, const db_layout& l, int r, std::int64_t n,
                                         probe_counts& counts) {
  const std::int64_t per_extent = l.descriptors[static_cast<std::size_t>(r)].per_extent;
  const auto record_bytes = static_cast<std::size_t>(2 * l.record_length[static_cast<std::size_t>(r)]);
  if (per_extent <= 0 || record_bytes == 0 || n < 1) return nullptr;
  // Blocks stop at the end of an extent, as record_position is asked only for a block's first
  // record. With 600 records per extent, record 900 gives k 1 and b 1: block id 4, records 857 to
  // 1112.
  const std::int64_t k = (n - 1) / per_extent, b = (n - 1) % per_extent / BLOCK_RECORDS;
  const std::int64_t id = k * (per_extent / BLOCK_RECORDS + 1) + b;
  auto found = kept_.find(id);
  block* at = found != kept_.end() ? &found->second : nullptr;
  if (at == nullptr && passing_.count > 0 && n >= passing_.first && n < passing_.first + passing_.count) at = &passing_;
  if (at == nullptr) {
    // asked_ counts requests that the held blocks could not answer, not all requests. After
    // SINGLE_READS of them, whole blocks are read.
    const bool single = ++asked_ <= SINGLE_READS;
    const std::int64_t first = single ? n : k * per_extent + b * BLOCK_RECORDS + 1;
    const std::int64_t count = single ? 1 : std::min(BLOCK_RECORDS, (k + 1) * per_extent - first + 1);
    const std::int64_t position = record_position(l, r, first);
    if (position < 0) return nullptr;
    at = !single && bytes_ + static_cast<std::size_t>(count) * record_bytes <= LIMIT_BYTES ? &kept_[id] : &passing_;
    at->bytes.resize(static_cast<std::size_t>(count) * record_bytes);
    at->first = first;
    // The division drops a record that the file cuts off, so count covers whole records only.
    at->count = static_cast<std::int64_t>(file.read_at(position, at->bytes.data(), at->bytes.size()) / record_bytes);
    ++counts.record_reads;
    if (at != &passing_) bytes_ += at->bytes.size();
  }
  if (n - at->first >= at->count) return nullptr;   // past the end of the file
  return at->bytes.data() + static_cast<std::size_t>(n - at->first) * record_bytes;
}

std::vector<probe_match> probe_key(db_file& file, const db_layout& l, int r, const std::uint8_t* key, int size,
                                   slot_cache& cache, record_cache& records, probe_counts& counts) {
  std::vector<probe_match> found;
  if (searchable_key_field(l, r) == 0) return found;
  ++counts.probes;
  const std::int64_t slots = l.h.HTLTH;
  const std::int64_t table = 2 * static_cast<std::int64_t>(l.h.HTLSTRT);   // byte position of slot 0
  const std::uint8_t check = key_check_byte(key, size);
  const std::int64_t allocated = allocated_records(l, r);
  const auto record_bytes = static_cast<std::size_t>(2 * l.record_length[static_cast<std::size_t>(r)]);

  std::int64_t slot = key_hash_slot(key_hash_value(static_cast<std::int16_t>(r), key, size, byte_order_probe()),
                                    static_cast<std::int32_t>(slots));
  const std::uint8_t* block = nullptr;
  std::int64_t block_number = -1;
  // One round through every slot at most: a table without an empty slot
  // would be searched without end.
  for (std::int64_t visited = 0; visited < slots; ++visited, slot = slot + 1 == slots ? 0 : slot + 1) {
    if (slot / slot_cache::BLOCK_SLOTS != block_number) {
      block_number = slot / slot_cache::BLOCK_SLOTS;
      block = cache.block(file, table, slots, block_number, counts);
      if (block == nullptr) break;
    }
    hash_slot s{};
    read_slot(block + SLOT_SIZE * (slot - block_number * slot_cache::BLOCK_SLOTS), s);
    ++counts.slots;
    if (s.record_number == SLOT_EMPTY) break;
    // A deleted slot is passed over and does not end the search, since keys placed beyond it must
    // stay reachable. A check byte of 0 in the slot rules nothing out; the key comparison decides.
    if (s.record_number == SLOT_DELETED || s.record_type != r || (s.check != 0 && s.check != check)) continue;
    if (s.record_number < 1 || s.record_number > allocated) continue;
    ++counts.records;
    const std::uint8_t* record = records.record(file, l, r, s.record_number, counts);
    if (record == nullptr || !record_in_use(record)) continue;   // outside the file, or free: no row
    if (std::memcmp(record + 2 * (REC_KEY - 1), key, static_cast<std::size_t>(size)) != 0) continue;
    // A record two slots name is one row.
    bool seen = std::any_of(found.begin(), found.end(), [&](const probe_match& m) { return m.number == s.record_number; });
    if (!seen) found.push_back({s.record_number, std::vector<std::uint8_t>(record, record + record_bytes)});
  }
  std::sort(found.begin(), found.end(), [](const probe_match& a, const probe_match& b) { return a.number < b.number; });
  return found;
}

}  // namespace kesta::dbtool
