// The hash table: every used slot names a record in use of its type whose
// key's search reaches the slot, with the key's check byte; no record is
// entered twice; no key hides another; the table keeps an empty slot.
//
// The table is read in pieces. A first pass finds an empty slot; the second
// marks the records the slots name, which are then read once, in the order
// of the file; the third walks the table once round from just after the
// empty slot, so that each run of non-empty slots (where a search can go)
// is seen in one piece and in the order a search meets it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "check/check_state.h"
#include "check/named_records.h"
#include "read/record_walk.h"
#include "format/layout.h"
#include "check/run_keys.h"

namespace kesta::dbtool {

namespace {

constexpr std::int64_t PIECE_SLOTS = 8192;
constexpr std::size_t RUN_KEYS_LIMIT = 65536;   // keys remembered per run of slots

// Slots of the table at walk positions from .. to - 1, by pieces: position q
// is slot (first + q) % slots. `visit_piece` gets the `count` slots of a
// piece, the first of them slot i at position q; false stops the walk.
template <typename VisitPiece>
void walk_pieces(db_file& file, std::int64_t table, std::int64_t slots, std::int64_t first, std::int64_t from,
                 std::int64_t to, VisitPiece visit_piece) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(PIECE_SLOTS * SLOT_SIZE));
  std::vector<hash_slot> decoded(static_cast<std::size_t>(PIECE_SLOTS));
  for (std::int64_t done = from; done < to;) {
    std::int64_t i = (first + done) % slots;
    std::int64_t count = std::min({PIECE_SLOTS, to - done, slots - i});
    std::size_t bytes = static_cast<std::size_t>(count * SLOT_SIZE);
    std::size_t got = file.read_at(table + i * SLOT_SIZE, piece.data(), bytes);
    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got), piece.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
    for (std::int64_t j = 0; j < count; ++j) read_slot(piece.data() + j * SLOT_SIZE, decoded[static_cast<std::size_t>(j)]);
    if (!visit_piece(i, done, decoded.data(), count)) return;
    done += count;
  }
}

// The same slot by slot.
template <typename Visit>
void walk_slots(db_file& file, std::int64_t table, std::int64_t slots, std::int64_t first, std::int64_t from,
                std::int64_t to, Visit visit) {
  walk_pieces(file, table, slots, first, from, to,
              [&](std::int64_t i, std::int64_t q, const hash_slot* piece, std::int64_t count) {
                for (std::int64_t j = 0; j < count; ++j)
                  if (!visit(i + j, q + j, piece[j])) return false;
                return true;
              });
}

std::string hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", v & 0xFF);
  return text;
}

// What a used slot tells of the record it names before the record is read.
enum class target { RECORD, BAD_NUMBER, NO_TYPE, NO_KEY, NOT_ALLOCATED, UNCHECKED };

// `span` is set for a RECORD.
target target_of(check_state& s, const hash_slot& slot, extent_span*& span) {
  const std::int32_t n = slot.record_number;
  const int r = slot.record_type;
  if (n < 0) return target::BAD_NUMBER;
  if (r < 1 || r > s.layout.h.NREC) return target::NO_TYPE;
  if (s.layout.key_field[static_cast<std::size_t>(r)] == 0) return target::NO_KEY;
  const type_state& t = s.types[static_cast<std::size_t>(r)];
  if (t.key_size == 0 || !t.placed) return target::UNCHECKED;   // named with the schema or the descriptor
  if (n > t.allocated) return target::NOT_ALLOCATED;
  span = s.span_of(r, n);
  if (span == nullptr) return target::UNCHECKED;               // its extent is named with the descriptor
  return target::RECORD;
}

bool used(const hash_slot& slot) {
  return slot.record_number != SLOT_EMPTY && slot.record_number != SLOT_DELETED;
}

// What a used slot names, found before the walk reaches it; `place` is
// where its record's description is kept, for a RECORD.
struct slot_target {
  target kind = target::UNCHECKED;
  extent_span* span = nullptr;
  std::int64_t place = -1;
};

// The walk once round, slot by slot, with what it has seen of the run of
// slots it is in.
class slot_walk {
 public:
  slot_walk(check_state& s, std::int64_t table, std::int64_t slots, std::int64_t empty, std::int64_t first)
      : s_(s), table_(table), slots_(slots), empty_(empty), first_(first) {}

  // Slot i at walk position q, which names `t` when it is used.
  void visit(std::int64_t i, std::int64_t q, const hash_slot& slot, named_records& named, const slot_target& t);

 private:
  void report(const char* kind, std::string message, std::int64_t i, int r, std::int64_t n) {
    problem p = problem_of(kind, std::move(message));
    p.slot = i;
    p.offset = table_ + i * SLOT_SIZE;
    p.record_type = r;
    p.record = n;
    s_.report(p);
  }

  check_state& s_;
  const std::int64_t table_, slots_, empty_, first_;
  std::int64_t last_empty_ = 0;   // walk position of the latest empty slot
  // Keys of the run met so far, by home slot, print and type; those of one
  // id are told apart by their bytes.
  run_keys run_;
};

void slot_walk::visit(std::int64_t i, std::int64_t q, const hash_slot& slot, named_records& named,
                      const slot_target& t) {
  const std::int64_t walk = empty_ < 0 ? q : q + 1;   // the empty slot itself is position 0
  const std::int32_t n = slot.record_number;
  if (n == SLOT_EMPTY) {
    last_empty_ = walk;
    run_.clear();
    return;
  }
  if (n == SLOT_DELETED) {
    ++s_.counts.slots_deleted;
    return;
  }
  ++s_.counts.slots_used;
  const int r = slot.record_type;
  const db_layout& l = s_.layout;
  switch (t.kind) {
    case target::BAD_NUMBER:
      report("slot-record", "holds the record number " + std::to_string(n) +
                                ", which is no record, nor empty (0) nor deleted (-1)", i, 0, 0);
      return;
    case target::NO_TYPE:
      report("slot-record-type", "names record type " + std::to_string(r) + ", which does not exist", i, 0, n);
      return;
    case target::NO_KEY:
      report("slot-record-type", "names " + record_type_label(l, r) + ", which has no key", i, r, n);
      return;
    case target::NOT_ALLOCATED:
      report("slot-record", "points to record " + std::to_string(n) + ", which is not allocated (" +
                                std::to_string(s_.types[static_cast<std::size_t>(r)].allocated) + " are)", i, r, n);
      return;
    case target::UNCHECKED:
      return;
    case target::RECORD:
      break;
  }
  // Read, the record is marked as named by a slot.
  const named_record d = named.take(t.place);
  if (d.state == named_record::UNREAD) return;
  if (d.state != named_record::OF_ITS_TYPE) {
    // A record that names another type is named with the record.
    if (d.state == named_record::FREE) report("slot-free", "points to record " + std::to_string(n) + ", which is free", i, r, n);
    return;
  }
  if (d.duplicate) {
    report("slot-duplicate", "record " + std::to_string(n) + " is entered in an earlier slot too", i, r, n);
    return;
  }
  if (slot.check != 0 && slot.check != d.check) {
    report("slot-check", "has the check byte " + hex2(slot.check) + "; the key of record " +
                             std::to_string(n) + " gives " + hex2(d.check), i, r, n);
    return;
  }
  const std::int64_t home = d.home;
  const std::int64_t home_walk = empty_ < 0 ? (home - first_ + slots_) % slots_ : (home - empty_ + slots_) % slots_;
  if (empty_ >= 0 && (home_walk <= last_empty_ || home_walk > walk)) {
    report("slot-unreachable", "the search for the key of record " + std::to_string(n) +
                                   " starts at slot " + std::to_string(home) +
                                   " and meets an empty slot before it reaches this one", i, r, n);
    return;
  }
  if (empty_ < 0) return;
  const std::uint64_t id = static_cast<std::uint64_t>(home) << 32 | static_cast<std::uint64_t>(d.key_print) << 8 |
                           static_cast<std::uint64_t>(r);
  bool hidden = false;
  run_.find(id, [&](const run_keys::entry& earlier) {
    if (!same_key(s_, r, earlier.record, n)) return false;
    report("key-duplicate", "record " + std::to_string(n) + " has the same key as record " +
                                std::to_string(earlier.record) + " at slot " + std::to_string(earlier.slot) +
                                ", which a search meets first: this one is never found", i, r, n);
    return hidden = true;
  });
  if (hidden) return;
  if (run_.size() < RUN_KEYS_LIMIT) run_.add(id, i, n);
}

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
  walk_slots(s.file, table, slots, 0, 0, slots, [&](std::int64_t i, std::int64_t, const hash_slot& slot) {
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

  named_records named(s, static_cast<std::int32_t>(slots), s.reads);
  walk_slots(s.file, table, slots, 0, 0, slots, [&](std::int64_t, std::int64_t, const hash_slot& slot) {
    extent_span* span = nullptr;
    if (used(slot) && target_of(s, slot, span) == target::RECORD)
      named.mark(named_records::ordinal_of(*span, slot.record_number));
    return true;
  });
  named.read();

  // The descriptions are met in the order of the slots, not of the file:
  // those of a piece are all asked for before its first slot is checked.
  const std::int64_t first = empty < 0 ? 0 : empty + 1;
  slot_walk walk(s, table, slots, empty, first);
  std::vector<slot_target> targets(static_cast<std::size_t>(PIECE_SLOTS));
  walk_pieces(s.file, table, slots, first, 0, slots,
              [&](std::int64_t i, std::int64_t q, const hash_slot* piece, std::int64_t count) {
                for (std::int64_t j = 0; j < count; ++j) {
                  slot_target& t = targets[static_cast<std::size_t>(j)];
                  const hash_slot& slot = piece[j];
                  t.place = -1;
                  if (!used(slot)) continue;
                  t.kind = target_of(s, slot, t.span);
                  if (t.kind != target::RECORD) continue;
                  t.place = named.place_of(named_records::ordinal_of(*t.span, slot.record_number));
                  named.prefetch(t.place);
                }
                for (std::int64_t j = 0; j < count; ++j)
                  walk.visit(i + j, q + j, piece[j], named, targets[static_cast<std::size_t>(j)]);
                return true;
              });
  named.mark_hashed();
  s.hash_checked = true;
}

}  // namespace kesta::dbtool
