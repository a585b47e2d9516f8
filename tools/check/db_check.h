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

// The records that hash slots name are read in windows of at most this many
// bytes, in the order of the file.
constexpr std::size_t CHECK_READ_WINDOW = std::size_t{1} << 20;

// How the check reads the records hash slots name: tests make the windows
// small, and keep the records' descriptions by rank among the named ones
// (as for a table far smaller than its records) where they would be kept
// by place.
struct check_reads {
  std::size_t window = CHECK_READ_WINDOW;
  bool by_rank = false;
};

// Checks the file at `path`, and `upasswd` and `field.idx` beside it. Every
// problem goes to `report` as it is found; the file is read in pieces, so the
// memory taken does not grow with the records, apart from two and a half
// bits per keyed record (which records hash slots name) and eight bytes per
// record a slot names (what the check of the slot needs of it), or per keyed
// record where that takes at most 32 MiB more than the table's own six bytes
// a slot.
check_summary check_database(const std::string& path, const problem_sink& report, const check_reads& reads = {});

}  // namespace kesta::dbtool
