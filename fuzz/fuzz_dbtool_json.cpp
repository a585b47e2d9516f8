// dbtool's JSON reader: the input is a source as `dbtool create` takes it,
// built in memory as far as the builder goes. A refused source must be
// refused with a source_error; any other exception escapes and is a finding.
// A source that builds must dump, and its dump must build again.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dump/db_dump.h"
#include "build/db_image.h"
#include "build/db_records.h"
#include "build/db_source.h"
#include "fuzz_input.h"

namespace {

using namespace kesta::dbtool;

std::vector<std::uint8_t> build(const nlohmann::json& source) {
  db_source db = parse_source(source);
  records_source records = parse_records(source, db);
  prepare_records(db, records);
  std::vector<std::uint8_t> image = build_image(db);
  write_records(image, db, records);
  if (db.upasswd) upasswd_bytes(*db.upasswd);
  if (db.field_idx) field_idx_bytes(*db.field_idx);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json source = nlohmann::json::parse(data, data + size, nullptr, false);
  if (source.is_discarded()) return 0;
  std::vector<std::uint8_t> image;
  try {
    image = build(source);
  } catch (const source_error&) {
    return 0;
  }
  nlohmann::ordered_json dumped = dump_image(image);
  dump_records(image, dumped);
  try {
    build(nlohmann::json::parse(dumped.dump()));
  } catch (const source_error& e) {
    kesta_fuzz::check_failed(e.what());
  }
  return 0;
}
