// The records that hash slots name, each read once: a first pass over the
// table marks them, one sweep over the records in the order of the file
// describes each marked one into a flat array, and the walk of the table
// finds a record's description again by its rank among the marked ones.
// Bytes read: the table twice and the named records once, whatever the size.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "check/check_state.h"
#include "platform/host_memory.h"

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

// True when records a and b of type r hold the same key (both read on their own).
bool same_key(check_state& s, int r, std::int64_t a, std::int64_t b);

class named_records {
 public:
  // For a table of `slots`; reads of at most `reads.window` bytes (at least
  // one record's head).
  named_records(check_state& s, std::int32_t slots, const check_reads& reads);

  // Where record n of a keyed span comes in the order of the file.
  static std::int64_t ordinal_of(const extent_span& span, std::int64_t n) { return span.ordinal + (n - span.first); }

  // The record at `ordinal` is named by a slot (before read()).
  void mark(std::int64_t ordinal) { bits_[static_cast<std::size_t>(ordinal >> 6)] |= std::uint64_t{1} << (ordinal & 63); }

  // Reads every marked record once, in the order of the file.
  void read();

  // Where the description of the marked `ordinal` is kept.
  std::int64_t place_of(std::int64_t ordinal) const {
    if (direct_) return ordinal;
    auto word = static_cast<std::size_t>(ordinal >> 6);
    std::uint64_t before = bits_[word] & ((std::uint64_t{1} << (ordinal & 63)) - 1);
    return ranks_[word] + std::popcount(before);
  }
  // Asks for it early: the walk meets the records out of the file's order.
  void prefetch(std::int64_t place) const { __builtin_prefetch(found_.data() + std::max<std::int64_t>(place, 0)); }

  // The record kept at `place` as a slot names it: a record in use is marked
  // as named, and one of its type named before is a duplicate.
  named_record take(std::int64_t place) {
    std::uint64_t& v = found_[static_cast<std::size_t>(place)];
    named_record d = unpack(v);
    if (d.state != named_record::OF_ITS_TYPE && d.state != named_record::OTHER_TYPE) return d;
    d.duplicate = d.state == named_record::OF_ITS_TYPE && (v & NAMED) != 0;
    v |= NAMED;
    return d;
  }

  // Once every slot is taken: the records in use a slot names, marked as
  // hashed in their spans.
  void mark_hashed();

 private:
  static constexpr std::uint64_t NAMED = 4;   // taken, in use
  static std::uint64_t pack(const named_record& d);
  static named_record unpack(std::uint64_t v) {
    named_record d;
    d.state = static_cast<named_record::state_t>(v & 3);
    d.check = static_cast<std::uint8_t>(v >> 3);
    d.key_print = static_cast<std::uint32_t>(v >> 11) & ((1U << KEY_PRINT_BITS) - 1);
    d.home = static_cast<std::int32_t>(v >> (11 + KEY_PRINT_BITS));
    return d;
  }
  // The first marked ordinal from `from` on, or `end`.
  std::int64_t next_marked(std::int64_t from, std::int64_t end) const;

  struct span_place {
    int r = 0;
    extent_span* span = nullptr;
    std::int64_t first_ordinal = 0, count = 0;
    std::int64_t position = 0, record_bytes = 0;
  };

  check_state& s_;
  std::int32_t slots_;
  std::size_t window_;
  std::vector<span_place> places_;          // keyed spans in the order of the file
  std::vector<std::uint64_t> bits_;         // one bit an ordinal: marked
  // Descriptions by ordinal when that takes little more than the table
  // itself; else by rank among the marked, with the marked before each word
  // of bits_ in ranks_.
  bool direct_ = false;
  std::vector<std::uint32_t> ranks_;
  host_word_table found_;
};

}  // namespace kesta::dbtool
