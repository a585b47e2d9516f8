/*
 * Finds a record in use by making each candidate number current and reading its first word, so a
 * walk itself moves the current record. seqacc saves the number first and puts it back when the
 * walk fails. The upper bound comes from the cached descriptor: walks from either end reread it
 * first, while a forward step rereads it on reaching the bound.
 */
#include "records/sequential_access.h"

#include "core/reporting.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "records/descriptor_cache.h"
#include "format/layout.h"
#include "records/record_position.h"

namespace kesta {

namespace {

// Record numbers are walked in 64-bit arithmetic so that a damaged next
// record number cannot make the walk wrap.
bool in_use(std::int16_t record_type, std::int64_t number) {
  // gett reads the current record, so the candidate must be made current first; on a hit it stays
  // current, which is how seqacc delivers its result.
  rloc(record_type, static_cast<std::int32_t>(number));
  std::int16_t word1 = 0;
  gett(record_type, REC_TYPE, &word1, 1);
  return word1 > 0;
}

std::int64_t next_record(std::int16_t record_type) {
  return cached_descriptor(record_type).next_record;
}

bool walk_first(std::int16_t record_type) {
  read_descriptor(record_type);
  std::int64_t n = next_record(record_type);
  for (std::int64_t k = 1; k < n; ++k)
    if (in_use(record_type, k)) return true;
  return false;
}

bool walk_next(std::int16_t record_type, std::int64_t k) {
  if (!descriptor_cached(record_type)) read_descriptor(record_type);
  if (k < 1) return false;
  for (;;) {
    ++k;
    // With next_record 5, k = 4 is tried at once; k = 5 rereads the descriptor and ends the walk
    // if the bound is still 5.
    if (k >= next_record(record_type)) {
      // Records may have been added since the descriptor was read.
      read_descriptor(record_type);
      if (k >= next_record(record_type)) return false;
    }
    if (in_use(record_type, k)) return true;
  }
}

bool walk_previous(std::int16_t record_type, std::int64_t k) {
  if (k < 1) return false;
  for (--k; k > 0; --k)
    if (in_use(record_type, k)) return true;
  return false;
}

bool walk_last(std::int16_t record_type) {
  read_descriptor(record_type);
  for (std::int64_t k = next_record(record_type) - 1; k > 0; --k)
    if (in_use(record_type, k)) return true;
  return false;
}

}  // namespace

std::int16_t seqacc(std::int16_t record_type, std::int16_t mode) {
  db_open("file.db", 0);
  check_rnum(record_type, "seqacc", uerror);
  std::int32_t saved = dict.current_record[record_type];
  bool found = false;
  switch (mode) {
    case SEQ_FIRST: found = walk_first(record_type); break;
    case SEQ_NEXT: found = walk_next(record_type, saved); break;
    case SEQ_PREVIOUS: found = walk_previous(record_type, saved); break;
    case SEQ_LAST: found = walk_last(record_type); break;
    default: break;
  }
  if (found) return 0;
  // Restoring through rloc also drops the address cached for the last candidate, which would
  // otherwise be used for the saved record.
  rloc(record_type, saved);
  return -1;
}

}  // namespace kesta
