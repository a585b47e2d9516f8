#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/reporting.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "records/field_size.h"
#include "records/keyed_access.h"
#include "format/layout.h"
#include "records/record_position.h"

namespace kesta {

namespace {

constexpr int TYPE_EMPTY_MARKED = 3;   // int16 whose empty value is 0x8000

// A damaged declared length can be negative: nothing is filled then.
void fill_empty(const field_entry& f, int size, void* buffer) {
  if (f.type_code == TYPE_EMPTY_MARKED) {
    put_int16(static_cast<std::uint8_t*>(buffer), EMPTY_INT16);
    return;
  }
  if (size > 0) std::memset(buffer, 0, static_cast<std::size_t>(size));
}

}  // namespace

std::int16_t gfield(std::int16_t field, void* buffer) {
  db_open("file.db", 0);
  if (field < 0 || field > dict.NFLD) uerror("illegal field number *gfield*", field);
  const field_entry& f = dict.fields[static_cast<std::size_t>(field)];
  int size = field_size(field);

  std::vector<std::uint8_t> scratch;
  try {
    scratch.resize(static_cast<std::size_t>(size > 0 ? size + 1 : 1));
  } catch (const std::bad_alloc&) {
    error("Insufficient space to hold field in gfield", 0);
  }

  std::int32_t current = 0;
  loc(f.record_type, current);
  std::int16_t protect = dict.read_protect[static_cast<std::size_t>(field)];
  if (current == NO_RECORD_MARKER || protect != 0) {
    fill_empty(f, size, buffer);
    return static_cast<std::int16_t>(-protect);
  }
  // Whole words are read: the scratch buffer takes the padding byte of an
  // odd size, the caller's buffer only the field's bytes.
  gett(f.record_type, f.word_offset, scratch.data(), static_cast<std::int16_t>((size + 1) / 2));
  std::memcpy(buffer, scratch.data(), static_cast<std::size_t>(size));
  return 0;
}

}  // namespace kesta
