// The new hash table, built in memory by entering keys one by one as the
// records are read: each at the first empty slot from its home slot on,
// wrapping at the end, as a search probes. One slot is always left empty,
// since it is what ends a search for a key that is not there.
//
// Keys of a poor spread make long runs of used slots, which a probe slot by
// slot would walk for every key: a bitmap of the used slots, with one of
// the words that are full, finds the first empty slot in a few words.
#pragma once

#include <cstdint>
#include <vector>

#include "reindex/reindex_layout.h"

namespace kesta {

class table_builder {
 public:
  // `table` is slots x 6 bytes, all zero.
  table_builder(const reindex_layout& layout, std::vector<std::uint8_t>& table);

  // Enters the keys of the records in use of a piece. Once the table has no
  // room left, keys are only counted.
  void enter_piece(const keyed_type& t, std::int64_t first, const std::uint8_t* records, std::int64_t count);

  std::int64_t keys() const { return keys_; }

 private:
  std::int64_t take_empty_from(std::int64_t slot);

  const reindex_layout& layout_;
  std::vector<std::uint8_t>& table_;
  std::vector<std::uint64_t> used_;   // bit s: slot s is used (and the bits past the last slot)
  std::vector<std::uint64_t> full_;   // bit w: word w of used_ is all ones
  std::int64_t keys_ = 0;             // keys met, entered or not
};

// A reindex_refusal when a table of the layout's slots has no room for
// `keys` keys and the empty slot.
void check_room(const reindex_layout& layout, std::int64_t keys);

}  // namespace kesta
