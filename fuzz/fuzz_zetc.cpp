// The zetc parser: the input is fields.zet. Every error it reports must
// point into the source; a source without errors must build, the file it
// builds must open in the library and pass dbtool's check, and its dump must
// build the same bytes again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/db_check.h"
#include "build/db_create.h"
#include "build/replace_targets.h"
#include "dump/db_dump.h"
#include "build/db_image.h"
#include "build/replace_targets.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "fuzz_input.h"
#include "zet_lang/zet_source.h"

namespace {

using namespace kesta::dbtool;

// Sources whose data area passes this are read and checked but not built:
// the writer takes up to 1 GiB, which only slows the fuzzer down.
constexpr std::int64_t BUILT_MAX = 64L << 20;

std::int64_t data_area_bytes(const db_source& db) {
  std::int64_t bytes = std::int64_t{db.hash_slots} * 12;
  for (const record_type_source& r : db.record_types) {
    std::int64_t extents = r.extents.empty() ? r.auto_extents : static_cast<std::int64_t>(r.extents.size());
    bytes += extents * r.per_extent * (r.record_length > 0 ? r.record_length : 32767) * 2;
  }
  return bytes;
}

// Lines of the text, counted as the reader counts them (a last line without
// its newline counts too).
int lines_of(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  zet_result result = read_zet(text);
  if (!result.errors.empty()) {
    for (const zet_error& e : result.errors) {
      if (e.line < 1 || e.line > lines_of(text) || e.column < 1 || e.message.empty())
        kesta_fuzz::check_failed("an error outside the source, or without words");
      zet_error_line("fields.zet", e);
    }
    return 0;
  }
  if (data_area_bytes(result.db) > BUILT_MAX) return 0;
  const std::string path = (kesta_fuzz::scratch() / "file.db").string();
  std::vector<built_file> files;
  try {
    files = build_files(result.db, records_source{}, path);
  } catch (const source_error&) {
    return 0;   // a file too large for the layout: reported at writer_line
  }
  // The files whole, with the zeros the writer adds.
  for (built_file& file : files) {
    file.bytes.resize(file.bytes.size() + file.zeros, 0);
    file.zeros = 0;
  }
  try {
    nlohmann::ordered_json dumped = dump_image(files.front().bytes);
    if (build_image(parse_source(nlohmann::json::parse(dumped.dump()))) != files.front().bytes)
      kesta_fuzz::check_failed("the dump of a compiled source builds other bytes");
  } catch (const source_error& e) {
    kesta_fuzz::check_failed(e.what());
  }
  for (const built_file& file : files)
    kesta_fuzz::write_scratch(kesta::dbtool::file_name_of(file.path), file.bytes.data(), file.bytes.size());
  std::string first_problem;
  long problems = 0;
  check_summary summary = check_database(path, [&](const problem& p) {
    if (p.kind == "type-code") return;   // zetc warns of a code no program knows
    ++problems;
    if (first_problem.empty()) first_problem = p.kind + ": " + p.message;
  });
  if (!summary.readable || problems != 0) {
    std::fprintf(stderr, "%s\n", first_problem.c_str());
    kesta_fuzz::check_failed("a compiled source fails dbtool's check");
  }
  kesta_fuzz::reset_library();
  if (kesta_fuzz::run_input([] { kesta::db_open("file.db", kesta::LOAD_ALL_TEXTS); }) != -1)
    kesta_fuzz::check_failed("a compiled source does not open");
  kesta_fuzz::reset_library();
  for (const built_file& file : files) std::filesystem::remove(file.path);
  return 0;
}
