// The records of every keyed type read as a stream: type by type in order,
// extent by extent, in pieces of a few MiB.
#pragma once

#include <cstdint>
#include <functional>

#include "reindex/reindex_layout.h"
#include "reindex/table_file.h"

namespace kesta {

// One piece: `count` records of type t from record number `first`, each
// t.record_bytes long from `records`.
using record_piece = std::function<void(const keyed_type& t, std::int64_t first, const std::uint8_t* records,
                                        std::int64_t count)>;

// Calls `piece` for every piece, then `go_on` with the records read so far;
// stops (false) when `go_on` says so.
bool stream_records(const table_file& file, const reindex_layout& layout, const record_piece& piece,
                    const std::function<bool(std::int64_t done)>& go_on);

// A record of a piece is in use when its word 1 is above 0.
inline bool record_in_use(const std::uint8_t* record) { return get_int16(record) > 0; }
inline const std::uint8_t* record_key(const std::uint8_t* record) { return record + 2 * (REC_KEY - 1); }

}  // namespace kesta
