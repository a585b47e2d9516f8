// The records that hash slots name, read ahead in batches in the order they
// lie in the file: a table of millions of slots then costs a few sweeps over
// the records instead of a seek for each slot, in memory bounded by the batch.
#pragma once

#include <cstdint>
#include <vector>

#include "check/check_state.h"

namespace kesta::dbtool {

// What the check of a slot needs of the record it names.
struct named_record {
  enum state_t : std::uint8_t { UNREAD, FREE, OTHER_TYPE, OF_ITS_TYPE };
  state_t state = UNREAD;        // UNREAD: the read came short
  bool duplicate = false;        // of its type, and named by an earlier slot
  std::uint8_t check = 0;        // XOR of the key bytes
  std::uint32_t key_print = 0;   // a hash of the key bytes, KEY_PRINT_BITS wide: equal keys, equal prints
  std::int32_t home = 0;         // the slot where the search for the key starts
};

constexpr int KEY_PRINT_BITS = 22;

// Record n of type r read on its own, and marked as named by a slot in
// `span`, the span that holds it.
named_record read_named_record(check_state& s, extent_span& span, int r, std::int64_t n);

// True when records a and b of type r hold the same key (both read on their own).
bool same_key(check_state& s, int r, std::int64_t a, std::int64_t b);

class named_records {
 public:
  // Batches of at most `capacity` records (1 .. 2^21), for a table of `slots`.
  named_records(check_state& s, std::int32_t slots, std::size_t capacity);

  // Where record n of type r (in a span of its type) comes in the order of
  // the file; -1 when it cannot be batched and is read on its own.
  std::int64_t ordinal_of(int r, std::int64_t n) const {
    std::int64_t k = (n - 1) / s_.layout.descriptors[static_cast<std::size_t>(r)].per_extent;
    std::int64_t first = span_ordinal_[static_cast<std::size_t>(r * EXTENT_COUNT + k)];
    return first < 0 ? -1 : first + (n - s_.types[static_cast<std::size_t>(r)].spans[k].first);
  }
  bool full() const { return keys_.size() >= capacity_; }
  std::size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }

  // Adds the record at `ordinal`; a record may come more than once.
  void add(std::int64_t ordinal) { keys_.push_back(static_cast<std::uint64_t>(ordinal) << RANK_BITS | keys_.size()); }

  // Reads every record added, in the order of the file, and marks them as
  // named by a slot.
  void read();

  // The i-th record added, once read.
  named_record at(std::size_t i) const { return unpack(found_[i]); }

 private:
  static constexpr int RANK_BITS = 21;
  static std::uint64_t pack(const named_record& d);
  static named_record unpack(std::uint64_t v) {
    named_record d;
    d.state = static_cast<named_record::state_t>(v & 3);
    d.duplicate = (v >> 2 & 1) != 0;
    d.check = static_cast<std::uint8_t>(v >> 3);
    d.key_print = static_cast<std::uint32_t>(v >> 11) & ((1U << KEY_PRINT_BITS) - 1);
    d.home = static_cast<std::int32_t>(v >> (11 + KEY_PRINT_BITS));
    return d;
  }

  struct span_place {
    int r = 0;
    extent_span* span = nullptr;
    std::int64_t first_ordinal = 0, count = 0;
    std::int64_t position = 0, record_bytes = 0;
  };

  check_state& s_;
  std::int32_t slots_;
  std::size_t capacity_;
  std::vector<span_place> places_;          // keyed spans in the order of the file
  std::vector<std::int64_t> span_ordinal_;  // index r * EXTENT_COUNT + k: first ordinal, -1 = none
  int ordinal_bits_ = 0;
  // Each added record as (ordinal << RANK_BITS | rank); then, by rank, what was read.
  std::vector<std::uint64_t> keys_, found_;
};

}  // namespace kesta::dbtool
