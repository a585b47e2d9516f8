// How many records a database file holds: what decides whether a build may
// replace it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "build/db_source.h"

namespace kesta::dbtool {

// Records in use (word 1 above 0 and not on a free chain) in the extents of
// volume 0, read as the dump reads them. Throws source_error for a file
// whose counts or extents do not fit its length.
long records_in_use(const std::vector<std::uint8_t>& file);

// The same for the file at `path`, of any size, read a piece at a time: a
// file of up to 16 MiB is read whole and counted as above; a larger one has
// its header and descriptors checked and the records of its extents walked,
// each record whose word 1 is above 0 counted (one a damaged free chain
// reaches too, so that such a file is never taken for an empty one).
// Throws file_read_error (the reason) for a file that cannot be read, and
// source_error for one that does not fit its counts.
struct file_read_error : source_error {
  using source_error::source_error;
};
long records_in_use(const std::string& path);

}  // namespace kesta::dbtool
