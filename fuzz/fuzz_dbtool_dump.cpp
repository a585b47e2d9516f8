// dbtool's dump: the input is a database file. A file that cannot be dumped
// is refused with a source_error; any other exception escapes and is a
// finding.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "dump/db_dump.h"
#include "build/db_records.h"
#include "build/db_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesta::dbtool;
  std::vector<std::uint8_t> file(data, data + size);
  try {
    nlohmann::ordered_json dumped = dump_image(file);
    dump_records(file, dumped);
    dumped.dump(2);
  } catch (const source_error&) {
  }
  return 0;
}
