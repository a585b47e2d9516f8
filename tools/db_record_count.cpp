// Counting the records of a file through its dump.
#include "db_record_count.h"

#include "db_dump.h"
#include "db_records.h"

namespace kesta::dbtool {

long records_in_use(const std::vector<std::uint8_t>& file) {
  nlohmann::ordered_json dumped = dump_image(file);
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
