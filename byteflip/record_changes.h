// What the conversion changes in every record in use of a type: its 32-bit
// fields and link values get their halves exchanged, its text fields the
// bytes of their words; read from the field and link tables.
#pragma once

#include <cstdint>
#include <vector>

#include "format/layout.h"
#include "header_test.h"

namespace kesta {

// One change to every record in use: `words` words from word `offset`.
struct record_change {
  bool halves;        // exchange the halves of a 32-bit value, else the bytes of each word
  int offset;         // counted from 1
  int words;
  int field;          // the field it converts; 0 for link values
  int link;           // the link-table entry of link values; -1 for a field
};

// The changes of record type `r`, in the order the conversion makes them:
// its fields in field order, then the link values. `fields` and `links`
// hold entries 0 to NFLD and 0 to NLINK.
std::vector<record_change> changes_of(std::int16_t r, const swab_flags& flags, const std::vector<field_entry>& fields,
                                      const std::vector<link_entry>& links);

// True when the change lies inside a record of `record_length` words.
inline bool change_fits(const record_change& c, int record_length) {
  return c.offset >= 1 && c.words >= 1 && c.offset + c.words <= record_length + 1;
}

}  // namespace kesta
