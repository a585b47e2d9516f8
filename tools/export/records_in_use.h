// Which records of a record type are in use, for link values that must name
// one: a bit a record, by extent, up to the last one in use.
#pragma once

#include <cstdint>
#include <vector>

#include "read/db_file.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

class records_in_use {
 public:
  records_in_use() = default;
  // Walks the records the export would write (allocated ones, word 1 above 0).
  records_in_use(db_file& file, const db_layout& layout, int record_type);

  bool has(std::int64_t number) const;

 private:
  std::int64_t per_extent_ = 0, allocated_ = 0;
  // Bits of an extent end at its last record in use, so a header that
  // claims billions of records costs nothing past what the file holds.
  std::vector<std::vector<std::uint64_t>> bits_;
};

}  // namespace kesta::dbtool
