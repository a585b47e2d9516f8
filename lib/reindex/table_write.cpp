/*
 * Compares the table in memory with the file one piece at a time and rewrites just the pieces that
 * differ. Progress is reported for matching pieces too, and one sync follows the loop if a write
 * was made.
 */
#include "reindex/table_write.h"

#include <algorithm>
#include <cstring>

#include "reindex/stop_points.h"

namespace kesta {

namespace {

constexpr std::int64_t PIECE_SLOTS = 65536;   // 384 KiB

}  // namespace

void write_table(const table_file& file, const reindex_layout& layout, const std::vector<std::uint8_t>& table,
                 const std::function<void(std::int64_t done)>& progress, bool& written) {
  std::vector<std::uint8_t> old(static_cast<std::size_t>(std::min(PIECE_SLOTS, layout.slots) * SLOT_SIZE));
  written = false;
  for (std::int64_t first = 0; first < layout.slots; first += PIECE_SLOTS) {
    // The last piece may be short: with 100000 slots the second covers 34464 slots, or 206784
    // bytes, and progress then gets 100000.
    const auto bytes = static_cast<std::size_t>(std::min(PIECE_SLOTS, layout.slots - first) * SLOT_SIZE);
    const std::int64_t at = layout.table_byte + first * SLOT_SIZE;
    const std::uint8_t* piece = table.data() + first * SLOT_SIZE;
    file.read_at(at, old.data(), bytes);
    if (std::memcmp(old.data(), piece, bytes) != 0) {
      written = true;
      file.write_at(at, piece, bytes);
      reindex_stop_point("piece");
    }
    if (progress) progress(first + static_cast<std::int64_t>(bytes / SLOT_SIZE));
  }
  if (written) {
    file.sync();
    reindex_stop_point("synced");
  }
}

}  // namespace kesta
