// byteflip: the input is the database file, written as file.db of the
// scratch folder (the temporary copy the conversion changes), which is made
// the working folder, as the program is run in the file's folder. The header
// test decides the flags; when there is something to exchange, the three
// phases run as the program runs them. The low bit of the last byte
// chooses how phase III walks the records: by extents, or the record
// layer's way one value at a time.
#include <cstdint>
#include <filesystem>

#include "dict/db_open.h"
#include "environment_check.h"
#include "fuzz_input.h"
#include "header_test.h"
#include "phase_one.h"
#include "phase_three.h"
#include "phase_two.h"
#include "test_points.h"

namespace {

bool walk_record_by_record = false;

}  // namespace

namespace kesta {

void stop_point(const char*) {}

bool record_by_record() { return walk_record_by_record; }

}  // namespace kesta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesta;
  kesta_fuzz::reset_library();
  walk_record_by_record = size > 0 && (data[size - 1] & 1) != 0;
  static bool moved = false;
  if (!moved) std::filesystem::current_path(kesta_fuzz::scratch());
  moved = true;
  kesta_fuzz::write_scratch("file.db", data, size);
  kesta_fuzz::run_input([&] {
    swab_flags flags = header_test("file.db", true);
    environment_check("file.db");
    if (flags.bytes == 0 && flags.words == 0) return;
    if (flags.bytes) phase_one("file.db");
    db_open(database_open_name("file.db"), 0);
    if (flags.words) phase_two_words();
    if (flags.bytes) phase_two_text();
    phase_three(flags);
  });
  return 0;
}
