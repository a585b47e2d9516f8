// What a rebuild of the hash table reads of a database file before it
// trusts a number: the header in this machine's order, the dictionary's
// key fields and record lengths, and where the records of each keyed record
// type lie. Anything that would make the rebuild wrong, or make it write
// outside the table, is a reindex_refusal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/layout.h"
#include "reindex/table_file.h"

namespace kesta {

// The records 1 .. records of one keyed record type, extent by extent.
struct keyed_type {
  std::int16_t record_type = 0;
  int key_bytes = 0;                   // 1 to 256, from word 3 on
  std::int64_t record_bytes = 0;
  std::int64_t records = 0;            // allocated: next record number - 1
  std::int64_t per_extent = 0;
  std::int64_t extent_byte[EXTENT_COUNT] = {};   // of the extents that hold records
  std::int64_t first_ordinal = 0;      // of record 1 among the allocated records of all keyed types

  // Byte position of record n (1 .. records).
  std::int64_t record_byte(std::int64_t n) const {
    return extent_byte[(n - 1) / per_extent] + (n - 1) % per_extent * record_bytes;
  }
};

struct reindex_layout {
  db_header h{};
  std::int64_t table_byte = 0;         // 2 x HTLSTRT
  std::int64_t slots = 0;              // HTLTH
  std::vector<keyed_type> types;       // in record-type order
  std::vector<std::string> record_names;   // by record type, entry 0 unused; may be empty texts

  std::int64_t keyed_records() const;
  // The keyed type and record number of an ordinal (0 .. keyed_records() - 1).
  const keyed_type& type_of_ordinal(std::int64_t ordinal) const;
  // "record type 2 (ORDER)".
  std::string label(int record_type) const;
};

reindex_layout read_reindex_layout(const table_file& file);

}  // namespace kesta
