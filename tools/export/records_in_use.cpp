/*
 * Walks the file once to build a bitmap per extent, then answers lookups from memory. The
 * constructor turns a 1-based record number into extent and slot, and the lookup must use the same
 * arithmetic.
 */
#include "export/records_in_use.h"

#include <algorithm>

#include "format/layout.h"
#include "read/record_walk.h"

namespace kesta::dbtool {

records_in_use::records_in_use(db_file& file, const db_layout& l, int r)
    : allocated_(allocated_records(l, r)), bits_(EXTENT_COUNT) {
  if (allocated_ == 0) return;
  per_extent_ = l.descriptors[static_cast<std::size_t>(r)].per_extent;
  for (int k = 0; k < EXTENT_COUNT; ++k) {
    std::int64_t first = k * per_extent_ + 1;
    std::int64_t last = std::min<std::int64_t>(first + per_extent_ - 1, allocated_);
    if (first > last) break;
    std::vector<std::uint64_t>& bits = bits_[static_cast<std::size_t>(k)];
    walk_extent(file, l, r, first, last, [&](std::int64_t n, const std::uint8_t* bytes, std::int64_t) {
      if (get_int16(bytes) <= 0) return;
      auto s = static_cast<std::size_t>(n - first);
      // Grown only when a used record is met: slot 130 needs three words.
      if (s / 64 >= bits.size()) bits.resize(s / 64 + 1, 0);
      bits[s / 64] |= std::uint64_t{1} << (s % 64);
    });
  }
}

bool records_in_use::has(std::int64_t n) const {
  // Also guards the divisions below: per_extent_ stays 0 while allocated_ is 0, and then no number
  // passes.
  if (n < 1 || n > allocated_) return false;
  auto k = static_cast<std::size_t>((n - 1) / per_extent_);
  auto s = static_cast<std::size_t>((n - 1) % per_extent_);
  const std::vector<std::uint64_t>& bits = bits_[k];
  return s / 64 < bits.size() && (bits[s / 64] >> (s % 64) & 1) != 0;
}

}  // namespace kesta::dbtool
