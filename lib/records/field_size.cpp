/*
 * Sizes a field from the type code and length in its dictionary entry; the table-size check covers
 * an NFLD larger than the fields loaded.
 */
#include "records/field_size.h"

#include "dict/dictionary.h"
#include "format/layout.h"

namespace kesta {

std::int16_t field_size(std::int16_t field) {
  if (field < 1 || field > dict.NFLD || static_cast<std::size_t>(field) >= dict.fields.size())
    return 0;
  const field_entry& f = dict.fields[static_cast<std::size_t>(field)];
  return static_cast<std::int16_t>(field_storage_size(f.type_code, f.length));
}

}  // namespace kesta
