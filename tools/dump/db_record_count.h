// How many records a database file holds: what decides whether a build may
// replace it.
#pragma once

#include <cstdint>
#include <vector>

namespace kesta::dbtool {

// Records in use (word 1 above 0 and not on a free chain) in the extents of
// volume 0, read as the dump reads them. Throws source_error for a file
// whose counts or extents do not fit its length.
long records_in_use(const std::vector<std::uint8_t>& file);

}  // namespace kesta::dbtool
