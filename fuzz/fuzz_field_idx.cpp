// field.idx beside a valid database, read and checked by byteflip's
// field-index hooks when the database opens.
#include <cstdint>

#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "fixed_database.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kesta_fuzz::ensure_fixed_database();
  kesta_fuzz::reset_library();
  kesta_fuzz::write_scratch("field.idx", data, size);
  kesta_fuzz::run_input([] { kesta::db_open("file.db", 0); });
  return 0;
}
