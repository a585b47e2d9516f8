// A whole database file dumped as a source, refused when create would refuse it.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "build/db_create.h"
#include "build/replace_marker.h"
#include "dump/db_dump.h"

namespace kesta::dbtool {

std::string dump_database(const std::string& path) {
  std::string unmended = mend_replaced_files(path);
  if (!unmended.empty()) throw source_error("cannot read " + path + ": " + unmended);
  std::string text = read_file_text(path);
  std::vector<std::uint8_t> file(text.begin(), text.end());
  nlohmann::ordered_json dumped = dump_image(file);
  dump_records(file, dumped);
  // A dump is a source to build again: one that create would refuse is
  // refused here with create's reason.
  try {
    records_source records;
    db_source db = parse_json(dumped.dump(), records);
    build_files(db, records, path);
  } catch (const source_error& e) {
    throw source_error(path + " holds values that create would refuse, so no dump is printed: " +
                       e.what());
  }
  return dumped.dump(2) + "\n";
}

}  // namespace kesta::dbtool
