/*
 * Turns record numbers into byte positions through a type's extent table and walks the records
 * found there. Both public walks share one loop, which reads whole records a piece at a time and
 * hands them on either singly or as a piece. The search past the next record number runs that walk
 * over the unallocated tail of each extent. A walk stops silently at a short read, so callers
 * learn of read errors from the file object.
 */
#include "read/record_walk.h"

#include <algorithm>
#include <vector>

namespace kesta::dbtool {

std::int64_t allocated_records(const db_layout& layout, int r) {
  if (r < 1 || r > layout.h.NREC) return 0;
  const record_descriptor& d = layout.descriptors[static_cast<std::size_t>(r)];
  if (d.per_extent <= 0 || layout.record_length[static_cast<std::size_t>(r)] <= 0) return 0;
  std::int64_t count = static_cast<std::int64_t>(d.next_record) - 1;
  // A next_record of 1 or less gives 0, and a damaged large one is held to what the extents can
  // number.
  return std::clamp<std::int64_t>(count, 0, EXTENT_COUNT * static_cast<std::int64_t>(d.per_extent));
}

std::int64_t record_position(const db_layout& layout, int r, std::int64_t n) {
  if (r < 1 || r > layout.h.NREC || n < 1) return -1;
  const record_descriptor& d = layout.descriptors[static_cast<std::size_t>(r)];
  std::int64_t length = layout.record_length[static_cast<std::size_t>(r)];
  if (d.per_extent <= 0 || length <= 0) return -1;
  // Record numbers start at 1: with per_extent 100, record 205 gives k = 2 and s = 4, the fifth
  // record of the third extent.
  std::int64_t k = (n - 1) / d.per_extent, s = (n - 1) % d.per_extent;
  if (k >= EXTENT_COUNT || d.extent_start[k] == 0 || d.extent_volume[k] != 0) return -1;
  std::int64_t word = BLOCK_WORDS * (static_cast<std::int64_t>(layout.h.volumes[0].base_block) +
                                     d.extent_start[k]) + s * length;
  // Blocks and record lengths are counted in 16-bit words, hence the doubling to bytes.
  return word < 0 ? -1 : 2 * word;
}

namespace {

// The walk itself, for a visit of each piece read and its file position.
template <typename visit_piece>
void walk_pieces(db_file& file, const db_layout& layout, int r, std::int64_t first, std::int64_t last,
                 const visit_piece& visit) {
  // Only the first record is looked up; later positions follow by addition, which is why the range
  // must stay in one extent. A position of 0 or more also proves that r and the record length are
  // valid for the lines below.
  std::int64_t position = record_position(layout, r, first);
  if (position < 0 || first > last) return;
  auto record_bytes = static_cast<std::size_t>(2 * layout.record_length[static_cast<std::size_t>(r)]);
  // At least one, so a record longer than a piece is still read whole.
  std::size_t per_piece = std::max<std::size_t>(1, WALK_PIECE_BYTES / record_bytes);
  std::vector<std::uint8_t> piece(per_piece * record_bytes);
  for (std::int64_t n = first; n <= last;) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(per_piece), last - n + 1));
    // The division drops a record cut off by the end of the file.
    std::size_t got = file.read_at(position, piece.data(), want * record_bytes) / record_bytes;
    if (got > 0) visit(n, piece.data(), got, position, record_bytes);
    if (got < want) return;
    n += static_cast<std::int64_t>(got);
    position += static_cast<std::int64_t>(got * record_bytes);
  }
}

}  // namespace

void walk_extent(db_file& file, const db_layout& layout, int r, std::int64_t first,
                 std::int64_t last, const record_visit& visit) {
  walk_pieces(file, layout, r, first, last,
              [&](std::int64_t n, const std::uint8_t* bytes, std::size_t count, std::int64_t position,
                  std::size_t record_bytes) {
                for (std::size_t i = 0; i < count; ++i)
                  visit(n + static_cast<std::int64_t>(i), bytes + i * record_bytes,
                        position + static_cast<std::int64_t>(i * record_bytes));
              });
}

void walk_extent_pieces(db_file& file, const db_layout& layout, int r, std::int64_t first,
                        std::int64_t last, const piece_visit& visit) {
  walk_pieces(file, layout, r, first, last,
              [&](std::int64_t n, const std::uint8_t* bytes, std::size_t count, std::int64_t, std::size_t) {
                visit(n, bytes, count);
              });
}

records_past_next find_records_past_next(db_file& file, const db_layout& l, int r) {
  records_past_next found;
  if (r < 1 || r > l.h.NREC) return found;
  const record_descriptor& d = l.descriptors[static_cast<std::size_t>(r)];
  if (d.per_extent <= 0 || d.next_record < 1 || l.record_length[static_cast<std::size_t>(r)] < REC_KEY)
    return found;
  std::int64_t allocated = allocated_records(l, r);
  std::int64_t data_area = l.geometry_ok ? 2 * static_cast<std::int64_t>(l.h.SDAREA) : 0;
  for (int k = 0; k < EXTENT_COUNT; ++k) {
    // With 250 allocated and 100 per extent, k = 1 gives 251 to 200 and is skipped, k = 2 gives
    // 251 to 300, and k = 3 starts at 301.
    std::int64_t first = std::max<std::int64_t>(allocated + 1, k * static_cast<std::int64_t>(d.per_extent) + 1);
    std::int64_t last = (k + 1) * static_cast<std::int64_t>(d.per_extent);
    std::int64_t begin = record_position(l, r, first);
    // An extent before the data area holds the header and schema, not records.
    if (first > last || begin < 0 || begin < data_area) continue;
    walk_extent(file, l, r, first, last, [&](std::int64_t n, const std::uint8_t* bytes, std::int64_t) {
      if (get_int16(bytes) != r) return;
      // Extents and their records come in ascending order, so the first hit is the lowest number.
      if (found.count++ == 0) found.lowest = n;
    });
  }
  return found;
}

}  // namespace kesta::dbtool
