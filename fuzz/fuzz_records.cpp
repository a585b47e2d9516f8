// Record access: the input is file.db. First gfield of the fields at once;
// then every record type in turn, each from a fresh open (a report ends the
// open database): seqacc in every mode, access by the key of each record
// found and by a key cut from the input, gfield of the fields of the type.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "fuzz_input.h"
#include "records/field_size.h"
#include "records/keyed_access.h"
#include "format/layout.h"
#include "records/sequential_access.h"

namespace {

using namespace kesta;

constexpr int FIELDS_READ = 128;
constexpr int STEPS = 24;

// Room for any field: field_size is an int16.
std::uint8_t value[40000];

// gfield of the first FIELDS_READ fields of the type (0: of any type),
// wherever they stand in the field table.
void read_fields_of(std::int16_t record_type) {
  int read = 0;
  for (int f = 1; f <= dict.NFLD && read < FIELDS_READ; ++f) {
    if (record_type != 0 && dict.fields[static_cast<std::size_t>(f)].record_type != record_type)
      continue;
    ++read;
    std::int16_t result = gfield(static_cast<std::int16_t>(f), value);
    if (result > 0) kesta_fuzz::check_failed("gfield answered above 0");
  }
}

// Looks the current record up again by its own key.
void access_by_own_key(std::int16_t record_type) {
  std::int16_t key_field = dict.key_field[static_cast<std::size_t>(record_type)];
  if (key_field <= 0 || key_field > dict.NFLD) return;
  int n = field_size(key_field);
  if (n <= 0 || n > KEY_MAX) return;
  std::uint8_t key[KEY_MAX];
  if (gfield(key_field, value) != 0) return;
  std::memcpy(key, value, static_cast<std::size_t>(n));
  std::int16_t found = access(record_type, key);
  if (found < -2 || found > 1) kesta_fuzz::check_failed("access answered outside -2..1");
}

void walk(std::int16_t record_type, const std::uint8_t* data, std::size_t size) {
  db_open("file.db", 0);
  if (seqacc(record_type, SEQ_FIRST) == 0) {
    access_by_own_key(record_type);
    for (int i = 0; i < STEPS && seqacc(record_type, SEQ_NEXT) == 0; ++i) read_fields_of(record_type);
  }
  if (seqacc(record_type, SEQ_LAST) == 0) {
    read_fields_of(record_type);
    for (int i = 0; i < STEPS && seqacc(record_type, SEQ_PREVIOUS) == 0; ++i) access_by_own_key(record_type);
  }
  if (seqacc(record_type, 3) != -1) kesta_fuzz::check_failed("seqacc mode 3 found a record");
  // A key from the end of the input, as long as the input allows.
  std::uint8_t key[KEY_MAX] = {};
  std::size_t n = std::min<std::size_t>(size, KEY_MAX);
  std::memcpy(key, data + size - n, n);
  access(record_type, key);
  read_fields_of(record_type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kesta_fuzz::reset_library();
  kesta_fuzz::write_scratch("file.db", data, size);
  std::int16_t types = 0;
  kesta_fuzz::run_input([&] {
    db_open("file.db", 0);
    types = dict.NREC;
    read_fields_of(0);
  });
  for (std::int16_t r = 1; r <= types && r <= NREC_MAX; ++r) {
    kesta_fuzz::reset_library();
    kesta_fuzz::run_input([&] { walk(r, data, size); });
  }
  return 0;
}
