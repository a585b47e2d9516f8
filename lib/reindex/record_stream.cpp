/*
 * Walks the keyed types in layout order and hands their records to `piece` from one buffer that is
 * refilled each time, so a piece's bytes last only until that call returns.
 */
#include "reindex/record_stream.h"

#include <algorithm>
#include <vector>

namespace kesta {

namespace {

constexpr std::int64_t PIECE_BYTES = 2LL << 20;

}  // namespace

bool stream_records(const table_file& file, const reindex_layout& layout, const record_piece& piece,
                    const std::function<bool(std::int64_t done)>& go_on) {
  std::int64_t done = 0;
  std::vector<std::uint8_t> buffer;
  for (const keyed_type& t : layout.types) {
    // At least one record goes into a piece, however long it is; records of 100 bytes go 20971 at
    // a time.
    const std::int64_t per_piece = std::max<std::int64_t>(1, PIECE_BYTES / t.record_bytes);
    buffer.resize(static_cast<std::size_t>(std::min(per_piece, std::max<std::int64_t>(t.records, 1)) * t.record_bytes));
    for (std::int64_t first = 1; first <= t.records;) {
      // A piece ends with its extent.
      const std::int64_t in_extent = t.per_extent - (first - 1) % t.per_extent;
      const std::int64_t count = std::min({per_piece, in_extent, t.records - first + 1});
      file.read_at(t.record_byte(first), buffer.data(), static_cast<std::size_t>(count * t.record_bytes));
      piece(t, first, buffer.data(), count);
      first += count;
      done += count;
      if (!go_on(done)) return false;
    }
  }
  return true;
}

}  // namespace kesta
