/*
 * Builds the change list of one record type by scanning the whole field table and then the whole
 * link table; with both flags off it is empty.
 */
#include "record_changes.h"

namespace kesta {

std::vector<record_change> changes_of(std::int16_t r, const swab_flags& flags, const std::vector<field_entry>& fields,
                                      const std::vector<link_entry>& links) {
  std::vector<record_change> changes;
  // Starts at 1 because field 0 in a change marks link values.
  for (std::size_t f = 1; f < fields.size(); ++f) {
    const field_entry& e = fields[f];
    if (e.record_type != r) continue;
    // Text lengths are in bytes and round up to words: 5 bytes give (5 + 1) / 2 = 3.
    if ((e.type_code == 2 || e.type_code == 4) && flags.words)
      changes.push_back({true, e.word_offset, 2, static_cast<int>(f), -1});
    else if (e.type_code == TYPE_TEXT && flags.bytes && e.length != 0)   // no bytes: nothing to do
      changes.push_back({false, e.word_offset, (e.length + 1) / 2, static_cast<int>(f), -1});
  }
  if (flags.words) {
    for (std::size_t l = 0; l < links.size(); ++l) {
      const link_entry& link = links[l];
      if (link.type_a != r && link.type_b != r) continue;
      // An entry that names the type twice converts its first offset only.
      int offset = link.type_a == r ? link.offset_a : link.offset_b;
      // Three 32-bit values in a row: offset 7 gives changes at words 7, 9 and 11.
      for (int i = 0; i < 3; ++i) changes.push_back({true, offset + 2 * i, 2, 0, static_cast<int>(l)});
    }
  }
  return changes;
}

}  // namespace kesta
