// Two records of one type with the same key, found before the table is
// built: the later one would sit where no search finds it.
//
// Every key is entered by a print of it (64 bits of a strong hash of the
// type and the key) in a set that lives in the memory the table will take
// afterwards: 6-byte entries of 16 bits of the print and the record's
// ordinal, at a place that other bits of the print choose. Keys whose
// entries agree are read back from their records and compared. When the
// set cannot hold every key at a light load, the keys are taken in several
// passes, each of the prints of one part.
#pragma once

#include <cstdint>
#include <vector>

#include "reindex/reindex_layout.h"
#include "reindex/table_file.h"

namespace kesta {

class duplicate_finder {
 public:
  // `space` is the table's memory, slots x 6 bytes.
  duplicate_finder(const table_file& file, const reindex_layout& layout, std::vector<std::uint8_t>& space);

  // Plans the passes for `keys` keys: as many as their entries need.
  void plan(std::int64_t keys);
  int passes() const { return passes_; }
  // True when a pass met more keys than the set has entries, which is more
  // than the table has slots: the table is too small.
  bool overflowed() const { return overflowed_; }
  // The keys of records in use met in the first pass.
  std::int64_t keys() const { return keys_; }
  void begin_pass(int pass);

  // Enters the keys of the records in use of a piece (those of this pass);
  // a reindex_refusal names two records with the same key.
  void enter_piece(const keyed_type& t, std::int64_t first, const std::uint8_t* records, std::int64_t count);

 private:
  void enter(const keyed_type& t, std::int64_t n, const std::uint8_t* key, std::uint64_t print);

  const table_file& file_;
  const reindex_layout& layout_;
  std::vector<std::uint8_t>& space_;
  std::uint64_t entries_;
  int passes_ = 1, pass_ = 0;
  std::int64_t keys_ = 0;
  bool overflowed_ = false;
  std::vector<std::uint64_t> prints_;
  std::vector<std::uint32_t> numbers_;
  std::vector<std::uint8_t> earlier_key_;
};

}  // namespace kesta
