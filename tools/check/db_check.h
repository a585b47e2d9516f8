// The integrity check of a database file and its companions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "read/check_problem.h"

namespace kesta::dbtool {

struct check_summary {
  bool readable = false;       // false: the file could not be read at all
  std::string reason;          // why, when not readable
  std::int64_t problems = 0;
  int record_types = 0, fields = 0;
  int link_count = 0;          // link-table entries in use (NLINK is the highest index)
  std::int64_t records_in_use = 0, free_records = 0;
  std::int64_t slots_used = 0, slots_deleted = 0;
};

// Records that hash slots name, read together in the order of the file and
// then checked in the order of the slots: 16 bytes each.
constexpr std::size_t CHECK_READ_AHEAD = std::size_t{1} << 21;

// Checks the file at `path`, and `upasswd` and `field.idx` beside it. Every
// problem goes to `report` as it is found; the file is read in pieces, so the
// memory taken does not grow with the records (apart from one bit per keyed
// record, to tell the records that no hash slot names). `read_ahead` is
// smaller only to walk a small table in several stretches.
check_summary check_database(const std::string& path, const problem_sink& report,
                             std::size_t read_ahead = CHECK_READ_AHEAD);

}  // namespace kesta::dbtool
