// The new table written over the old one, piece by piece: a piece that is
// already right is not written, so a run on a right table writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "reindex/reindex_layout.h"
#include "reindex/table_file.h"

namespace kesta {

// Writes the pieces of `table` that differ from the file's and puts them on
// the disk; `progress` gets the slots done. `written` is set before the
// first write is tried, so that it is true whenever the file may have
// changed. A failed write or flush is a reindex_failure.
void write_table(const table_file& file, const reindex_layout& layout, const std::vector<std::uint8_t>& table,
                 const std::function<void(std::int64_t done)>& progress, bool& written);

}  // namespace kesta
