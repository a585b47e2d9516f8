// A record found by its key through the hash table, as the system's keyed
// access searches: from the key's home slot on, slot by slot, to the first
// empty one. Every read is bounded by the file; a damaged table ends the
// search, it never loops or reads outside the file.
#pragma once

#include <cstdint>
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
};

struct probe_match {
  std::int64_t number = 0;
  std::vector<std::uint8_t> bytes;   // the record
};

// The records in use of `record_type` (ascending by number) whose key is the
// `size` bytes at `key`, among those the search meets: every one on the
// key's probe path (two records of a type with one key are both found).
// Records outside the allocated ones or the file are passed over.
std::vector<probe_match> probe_key(db_file& file, const db_layout& layout, int record_type,
                                    const std::uint8_t* key, int size, probe_counts& counts);

}  // namespace kesta::dbtool
