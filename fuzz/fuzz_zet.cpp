// zetc's reader: the input is a fields.zet. Every error must name a line of
// the source and a column from 1; a clean source must lay out as the
// builder lays it out, and the file must dump to a JSON source that builds
// the same bytes again.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db_dump.h"
#include "db_image.h"
#include "db_source.h"
#include "fuzz_input.h"
#include "zet_source.h"

namespace {

using namespace kesta::dbtool;

// Files the writer would refuse, or that take long to make, are left out:
// the reader's checks are what is fuzzed.
constexpr long long DATA_WORDS_MAX = 1 << 22;

bool small_enough(const db_source& db) {
  long long words = 0;
  for (const auto& t : db.record_types)
    words += static_cast<long long>(t.per_extent) * t.record_length * t.auto_extents;
  return words <= DATA_WORDS_MAX && db.hash_slots <= DATA_WORDS_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  zet_result result = read_zet(text);
  long lines = 1;
  for (char c : text) lines += c == '\n';
  for (const auto& e : result.errors) {
    if (e.line < 1 || e.line > lines || e.column < 1 || e.message.empty())
      kesta_fuzz::check_failed(("error outside the source: " + zet_error_line("f.zet", e)).c_str());
  }
  if (!result.errors.empty() || !small_enough(result.db)) return 0;
  std::vector<std::uint8_t> image;
  try {
    image = build_image(result.db);
  } catch (const source_error&) {
    return 0;   // past what the writer holds: zetc reports it at a record type
  }
  nlohmann::ordered_json dumped = dump_image(image);
  try {
    std::vector<std::uint8_t> again = build_image(parse_source(nlohmann::json::parse(dumped.dump())));
    if (again != image) kesta_fuzz::check_failed("the dump of a compiled source builds other bytes");
  } catch (const source_error& e) {
    kesta_fuzz::check_failed(e.what());
  }
  return 0;
}
