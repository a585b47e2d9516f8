// upasswd beside a valid database: the open reads it, and gfield of every
// field answers minus the ordinal of the record protecting it.
#include <cstdint>

#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "fixed_database.h"
#include "fuzz_input.h"
#include "records/keyed_access.h"
#include "records/sequential_access.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesta;
  kesta_fuzz::ensure_fixed_database();
  kesta_fuzz::reset_library();
  kesta_fuzz::write_scratch("upasswd", data, size);
  kesta_fuzz::run_input([] {
    db_open("file.db", 0);
    for (std::int16_t r = 1; r <= dict.NREC; ++r) seqacc(r, SEQ_FIRST);
    for (std::int16_t f = 1; f <= dict.NFLD; ++f) {
      if (dict.fields[static_cast<std::size_t>(f)].record_type == 3) continue;   // no record
      std::uint8_t value[64];
      std::int16_t result = gfield(f, value);
      if (result != -dict.read_protect[static_cast<std::size_t>(f)])
        kesta_fuzz::check_failed("gfield does not answer the field's protection");
    }
  });
  return 0;
}
