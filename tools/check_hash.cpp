// The hash table: every used slot names a record in use of its type whose
// key's search reaches the slot, with the key's check byte; no record is
// entered twice; no key hides another; the table keeps an empty slot.
//
// The table is read in pieces. A first pass finds an empty slot; the second
// walks the table once round from just after it, so that each run of
// non-empty slots (where a search can go) is seen in one piece and in the
// order a search meets it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "check_state.h"
#include "record_walk.h"
#include "records/key_hash.h"
#include "records/layout.h"

namespace kesta::dbtool {

namespace {

constexpr std::int64_t PIECE_SLOTS = 8192;
constexpr std::size_t RUN_KEYS_LIMIT = 65536;   // keys remembered per run of slots

// Slots of the table in order from `first`, once round, by pieces.
template <typename Visit>
void walk_slots(db_file& file, std::int64_t table, std::int64_t slots, std::int64_t first, Visit visit) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(PIECE_SLOTS * SLOT_SIZE));
  for (std::int64_t done = 0; done < slots;) {
    std::int64_t i = (first + done) % slots;
    std::int64_t count = std::min({PIECE_SLOTS, slots - done, slots - i});
    std::size_t bytes = static_cast<std::size_t>(count * SLOT_SIZE);
    std::size_t got = file.read_at(table + i * SLOT_SIZE, piece.data(), bytes);
    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got), piece.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
    for (std::int64_t j = 0; j < count; ++j) {
      hash_slot slot{};
      read_slot(piece.data() + j * SLOT_SIZE, slot);
      if (!visit(i + j, done + j, slot)) return;
    }
    done += count;
  }
}

std::string hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", v & 0xFF);
  return text;
}

struct run_key {
  std::int64_t slot, record;
};

}  // namespace

void check_hash_table(check_state& s) {
  const db_layout& l = s.layout;
  if (!l.geometry_ok) return;
  const std::int64_t table = 2 * static_cast<std::int64_t>(l.h.HTLSTRT);
  const std::int64_t slots = l.h.HTLTH;
  if (table + slots * SLOT_SIZE > s.file.size()) {
    problem p = problem_of("hash-past-end", "the hash table ends at byte " +
                                                std::to_string(table + slots * SLOT_SIZE) +
                                                ", past the end of the file");
    p.offset = table;
    s.report(p);
    return;
  }

  std::int64_t empty = -1;
  walk_slots(s.file, table, slots, 0, [&](std::int64_t i, std::int64_t, const hash_slot& slot) {
    if (slot.record_number != SLOT_EMPTY) return true;
    empty = i;
    return false;
  });
  if (empty < 0) {
    problem p = problem_of("hash-full", "the hash table has no empty slot: a search for a key "
                                        "that is not there never ends");
    p.offset = table;
    s.report(p);
  }

  const int order = byte_order_probe();
  std::int64_t last_empty = 0;   // walk position of the latest empty slot
  std::unordered_map<std::string, run_key> run;
  std::vector<std::uint8_t> head;
  std::int64_t first = empty < 0 ? 0 : empty + 1;
  walk_slots(s.file, table, slots, first, [&](std::int64_t i, std::int64_t q, const hash_slot& slot) {
    std::int64_t walk = empty < 0 ? q : q + 1;   // the empty slot itself is position 0
    auto report = [&](const char* kind, std::string message, int r, std::int64_t n) {
      problem p = problem_of(kind, std::move(message));
      p.slot = i;
      p.offset = table + i * SLOT_SIZE;
      p.record_type = r;
      p.record = n;
      s.report(p);
    };
    std::int32_t n = slot.record_number;
    if (n == SLOT_EMPTY) {
      last_empty = walk;
      // Clearing a map zeroes all its buckets, as many as its longest run
      // needed: at each of millions of empty slots that would be most of
      // the check's time. A map left large by a long run is let go instead.
      if (run.bucket_count() > 64) std::unordered_map<std::string, run_key>().swap(run);
      else if (!run.empty()) run.clear();
      return true;
    }
    if (n == SLOT_DELETED) {
      ++s.counts.slots_deleted;
      return true;
    }
    ++s.counts.slots_used;
    int r = slot.record_type;
    if (n < 0) {
      report("slot-record", "holds the record number " + std::to_string(n) +
                                ", which is no record, nor empty (0) nor deleted (-1)", 0, 0);
      return true;
    }
    if (r < 1 || r > l.h.NREC) {
      report("slot-record-type", "names record type " + std::to_string(r) + ", which does not exist", 0, n);
      return true;
    }
    type_state& t = s.types[static_cast<std::size_t>(r)];
    if (l.key_field[static_cast<std::size_t>(r)] == 0) {
      report("slot-record-type", "names " + record_type_label(l, r) + ", which has no key", r, n);
      return true;
    }
    if (t.key_size == 0 || !t.placed) return true;   // named with the schema or the descriptor
    if (n > t.allocated) {
      report("slot-record", "points to record " + std::to_string(n) + ", which is not allocated (" +
                                std::to_string(t.allocated) + " are)", r, n);
      return true;
    }
    extent_span* span = s.span_of(r, n);
    if (span == nullptr) return true;   // its extent is named with the descriptor
    head.resize(static_cast<std::size_t>(4 + t.key_size + 1));
    std::int64_t position = record_position(l, r, n);
    if (s.file.read_at(position, head.data(), head.size() - 1) < head.size() - 1) return true;
    std::int16_t word1 = get_int16(head.data());
    if (word1 != r) {
      // A record that names another type is named with the record.
      if (word1 <= 0) report("slot-free", "points to record " + std::to_string(n) + ", which is free", r, n);
      else span->hashed[static_cast<std::size_t>(n - span->first)] = true;
      return true;
    }
    auto bit = span->hashed[static_cast<std::size_t>(n - span->first)];
    if (bit) {
      report("slot-duplicate", "record " + std::to_string(n) + " is entered in an earlier slot too", r, n);
      return true;
    }
    bit = true;
    const std::uint8_t* key = head.data() + 4;
    std::uint8_t check = key_check_byte(key, t.key_size);
    if (slot.check != 0 && slot.check != check) {
      report("slot-check", "has the check byte " + hex2(slot.check) + "; the key of record " +
                               std::to_string(n) + " gives " + hex2(check), r, n);
      return true;
    }
    std::int64_t home = key_hash_slot(key_hash_value(static_cast<std::int16_t>(r), key, t.key_size, order),
                                      static_cast<std::int32_t>(slots));
    std::int64_t home_walk = empty < 0 ? (home - first + slots) % slots
                                       : (home - empty + slots) % slots;
    if (empty >= 0 && (home_walk <= last_empty || home_walk > walk)) {
      report("slot-unreachable", "the search for the key of record " + std::to_string(n) +
                                     " starts at slot " + std::to_string(home) +
                                     " and meets an empty slot before it reaches this one", r, n);
      return true;
    }
    if (empty < 0) return true;
    std::string id(1, static_cast<char>(r));
    id.append(reinterpret_cast<const char*>(key), static_cast<std::size_t>(t.key_size));
    auto found = run.find(id);
    if (found != run.end())
      report("key-duplicate", "record " + std::to_string(n) + " has the same key as record " +
                                  std::to_string(found->second.record) + " at slot " +
                                  std::to_string(found->second.slot) +
                                  ", which a search meets first: this one is never found", r, n);
    else if (run.size() < RUN_KEYS_LIMIT)
      run.emplace(std::move(id), run_key{i, n});
    return true;
  });
  s.hash_checked = true;
}

}  // namespace kesta::dbtool
