// The new hash table, built in memory by entering keys one by one as the
// records are read: each at the first empty slot from its home slot on,
// wrapping at the end, as a search probes. One slot is always left empty,
// since it is what ends a search for a key that is not there.
#pragma once

#include <cstdint>
#include <vector>

#include "reindex/key_filter.h"
#include "reindex/reindex_layout.h"
#include "reindex/table_file.h"

namespace kesta {

class table_builder {
 public:
  // Allocates the whole table (std::bad_alloc when it does not fit).
  table_builder(const table_file& file, const reindex_layout& layout);

  // Enters record n of type t, its key at `key`. Two records with the same
  // key are a reindex_refusal naming both. Once the table has no room left,
  // keys are only counted.
  void enter(const keyed_type& t, std::int64_t n, const std::uint8_t* key);

  // A refusal when the table had no room for every key.
  void check_room() const;

  const std::vector<std::uint8_t>& table() const { return table_; }
  std::int64_t keys() const { return keys_; }

 private:
  bool same_key(const keyed_type& t, std::int32_t earlier, const std::uint8_t* key);

  const table_file& file_;
  const reindex_layout& layout_;
  std::vector<std::uint8_t> table_;
  key_filter filter_;
  std::int64_t keys_ = 0;                 // keys met, entered or not
  std::vector<std::uint8_t> earlier_key_;
};

}  // namespace kesta
