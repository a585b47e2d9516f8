// dbtool's dump: the input is a database file. A file that cannot be dumped
// is refused with a source_error; any other exception escapes and is a
// finding, and so is a streamed dump that is not the whole dump's text.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dump/db_dump.h"
#include "fuzz_input.h"
#include "build/db_records.h"
#include "build/db_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesta::dbtool;
  std::vector<std::uint8_t> file(data, data + size);
  try {
    nlohmann::ordered_json dumped = dump_image(file);
    dump_records(file, dumped);
    std::string whole = dumped.dump(2) + "\n";
    // The dump written as the file is read says the same, when it dumps.
    std::string path = kesta_fuzz::write_scratch("file.db", data, size);
    std::string streamed;
    try {
      streamed = dump_database(path);
    } catch (const source_error&) {
      return 0;
    }
    if (streamed != whole) kesta_fuzz::check_failed("the streamed dump differs from the whole dump");
  } catch (const source_error&) {
  }
  return 0;
}
