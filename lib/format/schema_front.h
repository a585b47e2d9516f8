// The one check of a database file's first section, from its header's
// counts: NREC 0 to 255, NFLD not negative, NLINK -1 or more, and the text
// area where 16-bit positions reach it. Every reader of the schema (the
// dictionary's loader, the tools' layout and dump readers) asks it and
// words the fault its own way.
#pragma once

#include "format/layout.h"

namespace kesta {

enum class schema_fault {
  none,
  nrec_range,      // NREC outside 0 to 255
  nfld_negative,   // NFLD below 0
  nlink_below,     // NLINK below -1
  text_area_far,   // the text area X at or past POSITION_LIMIT
};

struct schema_front {
  schema_fault fault = schema_fault::none;
  file_position x = 0;   // the two text areas, once the counts hold
  file_position y = 0;
};

// The first fault of the header's counts, in the order above.
constexpr schema_front check_schema_front(const db_header& h) {
  schema_front front;
  if (h.NREC < 0 || h.NREC > NREC_MAX) front.fault = schema_fault::nrec_range;
  else if (h.NFLD < 0) front.fault = schema_fault::nfld_negative;
  else if (h.NLINK < NLINK_NO_TABLE) front.fault = schema_fault::nlink_below;
  if (front.fault != schema_fault::none) return front;
  front.x = text_area_x(h.NREC, h.NFLD, h.NLINK);
  front.y = text_area_y(h.NREC, h.NFLD, h.NLINK);
  if (front.x >= POSITION_LIMIT) front.fault = schema_fault::text_area_far;
  return front;
}

}  // namespace kesta
