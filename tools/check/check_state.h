// What the parts of the check share while they walk one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "read/check_problem.h"
#include "check/db_check.h"
#include "read/db_file.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

// Records first .. first + count - 1 of one extent, whole in the file and in
// no other extent checked before; `hashed` marks those a hash slot names.
struct extent_span {
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::vector<bool> hashed;
  std::int64_t ordinal = 0;   // of its first record among the keyed spans, in the order of the file
};

struct type_state {
  int key_size = 0;              // bytes of a usable key, 0 = no key to check
  bool key_protected = false;    // upasswd protects the key field (or may: it cannot be read)
  bool placed = false;           // the descriptor and record length place records
  std::int64_t allocated = 0;    // records 1 .. allocated are allocated
  extent_span spans[EXTENT_COUNT];
};

struct check_counts {
  std::int64_t problems = 0;
  std::int64_t records_in_use = 0;
  std::int64_t free_records = 0;
  std::int64_t slots_used = 0;
  std::int64_t slots_deleted = 0;
};

struct check_state {
  db_file& file;
  const db_layout& layout;
  problem_sink report;
  std::vector<type_state> types;   // index r, 0 unused
  check_counts counts;
  bool hash_checked = false;       // the hash table was walked: `hashed` is known
  check_reads reads;   // of the records hash slots name

  // The span that holds record n of type r, or null when it is not checkable.
  extent_span* span_of(int r, std::int64_t n);
};

// Parts of the check, in the order they run.
void check_schema(check_state& state);        // record lengths, fields, keys, links
void check_extents(check_state& state);       // descriptors and extents; fills `types`
void check_hash_table(check_state& state);    // slots against records and keys
void check_records(check_state& state);       // record words and the hash entries they miss
void check_free_chains(check_state& state);
void check_companions(check_state& state, const std::string& folder);  // upasswd, field.idx

// A problem of the database file.
problem problem_of(const char* kind, std::string message);

}  // namespace kesta::dbtool
