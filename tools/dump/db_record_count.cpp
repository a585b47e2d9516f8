// Counting the records of a file through its dump.
#include "dump/db_record_count.h"

#include <string>

#include <nlohmann/json.hpp>

#include "dump/db_dump.h"
#include "build/db_records.h"
#include "build/db_source.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

// Records that lie past the end of the file could not be counted, so a file
// whose extents do not fit it (one written with another word order, say) is
// not taken for an empty one.
void check_extents(const std::vector<std::uint8_t>& file) {
  db_header h{};
  read_header(file.data(), h);
  for (int r = 1; r <= h.NREC; ++r) {
    record_descriptor d{};
    read_descriptor_bytes(file.data() + descriptor_position(r), d);
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      if (d.extent_start[k] == 0 || d.extent_volume[k] != 0) continue;
      long long byte = 2LL * BLOCK_WORDS * (static_cast<long long>(h.volumes[0].base_block) + d.extent_start[k]);
      if (d.per_extent < 0 || byte < 0 || byte >= static_cast<long long>(file.size()))
        throw source_error("damaged file: extent " + std::to_string(k) + " of record type " +
                           std::to_string(r) + " lies outside the file");
    }
  }
}

}  // namespace

long records_in_use(const std::vector<std::uint8_t>& file) {
  nlohmann::ordered_json dumped = dump_image(file);
  check_extents(file);
  dump_records(file, dumped);
  long count = 0;
  for (const auto& type : dumped["record_types"]) {
    if (!type.contains("records")) continue;
    for (const auto& record : type["records"])
      if (!record.contains("free")) ++count;
  }
  return count;
}

}  // namespace kesta::dbtool
