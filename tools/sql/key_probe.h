// A record found by its key through the hash table, as the system's keyed
// access searches: from the key's home slot on, slot by slot, to the first
// empty one. Every read is bounded by the file; a damaged table ends the
// search, it never loops or reads outside the file.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "read/db_file.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

// The key field of a record type when the hash table can be searched for
// it: a field of the type at word 3 of at most 256 bytes, in a table whose
// geometry holds; 0 otherwise.
int searchable_key_field(const db_layout& layout, int record_type);

struct probe_counts {
  std::int64_t probes = 0;    // searches made
  std::int64_t records = 0;   // records read to compare their keys
  std::int64_t slots = 0;     // slots looked at
  std::int64_t reads = 0;     // reads of the table
  std::int64_t record_reads = 0;   // reads of blocks of records
};

// The hash table read in blocks and kept, up to a limit, for the searches
// of one statement: a statement that looks up many keys reads each block of
// the table once.
class slot_cache {
 public:
  static constexpr std::int64_t BLOCK_SLOTS = 1024;
  static constexpr std::size_t LIMIT_BYTES = std::size_t{32} << 20;

  // The slots of block `block` of the table (of `slots` slots at byte
  // `table`), or nullptr when the file ends inside it.
  const std::uint8_t* block(db_file& file, std::int64_t table, std::int64_t slots, std::int64_t block,
                            probe_counts& counts);

 private:
  std::unordered_map<std::int64_t, std::vector<std::uint8_t>> kept_;
  std::size_t bytes_ = 0;
  std::vector<std::uint8_t> passing_;   // a block read once the limit is reached
};

// Records of one record type read in blocks and kept, up to a limit, for
// the searches of one statement: keys of a poor spread make every search
// read the dozens of records of its run whose check byte is the key's, and
// the searches that meet one run read the same ones.
class record_cache {
 public:
  static constexpr std::int64_t BLOCK_RECORDS = 256;
  static constexpr std::size_t LIMIT_BYTES = std::size_t{32} << 20;
  // Records read one by one first: a statement that searches for a key or
  // two reads no more than it needs.
  static constexpr std::int64_t SINGLE_READS = 256;

  // Record `number` of `record_type`, or nullptr when it lies outside the
  // extents or the file.
  const std::uint8_t* record(db_file& file, const db_layout& layout, int record_type, std::int64_t number,
                             probe_counts& counts);

 private:
  struct block {
    std::vector<std::uint8_t> bytes;
    std::int64_t first = 0, count = 0;   // records held
  };
  std::unordered_map<std::int64_t, block> kept_;
  std::size_t bytes_ = 0;
  std::int64_t asked_ = 0;
  block passing_;   // a record read alone, or a block once the limit is reached
};

struct probe_match {
  std::int64_t number = 0;
  std::vector<std::uint8_t> bytes;   // the record
};

// The records in use of `record_type` (ascending by number) whose key is the
// `size` bytes at `key`, among those the search meets: every one on the
// key's probe path (two records of a type with one key are both found).
// Records outside the allocated ones or the file are passed over.
std::vector<probe_match> probe_key(db_file& file, const db_layout& layout, int record_type, const std::uint8_t* key,
                                   int size, slot_cache& slots, record_cache& records, probe_counts& counts);

}  // namespace kesta::dbtool
