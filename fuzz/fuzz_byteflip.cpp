// byteflip: the input is the database file, written as file.db of the
// scratch folder (the temporary copy the conversion changes), which is made
// the working folder, as the program is run in the file's folder. The header
// test decides the flags; when there is something to exchange, the three
// phases run as the program runs them, after the checks it makes before its
// question. The low bit of the last byte chooses how phase III walks the
// records: by extents, or the record layer's way one value at a time; the
// next bit whether the rest of phase I goes with phase III in one pass.
#include <cstdint>
#include <filesystem>

#include "damage_check.h"
#include "dict/db_open.h"
#include "environment_check.h"
#include "field_index_order.h"
#include "fuzz_input.h"
#include "header_test.h"
#include "link_window.h"
#include "phase_one.h"
#include "phase_three.h"
#include "phase_two.h"
#include "run_file.h"
#include "schema_reading.h"
#include "test_points.h"

namespace {

bool walk_record_by_record = false;
bool in_one_pass = true;

}  // namespace

namespace kesta {

void stop_point(const char*) {}

bool record_by_record() { return walk_record_by_record; }

bool one_pass() { return in_one_pass; }

long long progress_from(long long usual) { return usual; }

}  // namespace kesta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesta;
  kesta_fuzz::reset_library();
  walk_record_by_record = size > 0 && (data[size - 1] & 1) != 0;
  in_one_pass = size == 0 || (data[size - 1] & 2) == 0;
  static bool moved = false;
  if (!moved) std::filesystem::current_path(kesta_fuzz::scratch());
  moved = true;
  kesta_fuzz::write_scratch("file.db", data, size);
  kesta_fuzz::run_input([&] {
    run_file file = open_run_file("file.db");
    swab_flags flags = header_test("file.db", file.read_handle, true);
    environment_check("file.db");
    if (flags.bytes == 0 && flags.words == 0) return;
    long long length = look_at("file.db", file.read_handle).size;
    schema_view schema = read_schema("file.db", file.read_handle, length, flags);
    refuse_short_file("file.db", schema, length);
    free_chains chains = refuse_damaged("file.db", file.read_handle, schema, flags, length);
    refuse_unusable_field_index("file.db", schema);
    long front = phase_one_end(schema, length, flags);
    link_window::bytes_unexchanged_from(front);
    if (flags.bytes) phase_one("file.db", front);
    db_open_long_name(database_open_name("file.db"), 0);
    if (flags.words) phase_two_words();
    std::vector<type_plan> plans = plan_phase_three(flags);
    if (flags.words) phase_two_free_chains(plans, chains);
    if (flags.bytes) phase_two_text();
    phase_three(front, plans, chains);
  });
  return 0;
}
