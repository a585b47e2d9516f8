// Records of a record type read from the file in pieces of about 64 KiB, so
// that a walk over a file of any size holds a bounded amount of it.
#pragma once

#include <cstdint>
#include <functional>

#include "read/db_file.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

constexpr std::size_t WALK_PIECE_BYTES = 65536;

// Records the descriptor allocates (1 .. next record - 1), at most the ten
// extents of P; 0 when P or the record length cannot place any.
std::int64_t allocated_records(const db_layout& layout, int record_type);

// Byte position of record n of a type on volume 0, or -1 when no extent of
// volume 0 holds it. The position may lie past the end of the file.
std::int64_t record_position(const db_layout& layout, int record_type, std::int64_t n);

using record_visit = std::function<void(std::int64_t number, const std::uint8_t* bytes, std::int64_t position)>;

// Calls `visit` for the records `first` .. `last` of a type, all in one
// extent, that lie whole in the file, in record-number order.
void walk_extent(db_file& file, const db_layout& layout, int record_type, std::int64_t first,
                 std::int64_t last, const record_visit& visit);

// Calls `visit` for each piece of the records `first` .. `last` of a type, all
// in one extent, that lie whole in the file, in record-number order: the
// number of the piece's first record, its bytes and its count of records.
// A walk that does its own work a record at a time calls a function a piece.
using piece_visit = std::function<void(std::int64_t first, const std::uint8_t* bytes, std::size_t count)>;
void walk_extent_pieces(db_file& file, const db_layout& layout, int record_type, std::int64_t first,
                        std::int64_t last, const piece_visit& visit);

// Records in use (word 1 is the type) at or past the next record number, in
// every extent of volume 0 the descriptor places: records that no program
// here reaches. The count and the lowest such record number (0 when none).
struct records_past_next {
  std::int64_t count = 0;
  std::int64_t lowest = 0;
};
records_past_next find_records_past_next(db_file& file, const db_layout& layout, int record_type);

}  // namespace kesta::dbtool
