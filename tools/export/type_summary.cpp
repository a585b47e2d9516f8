/*
 * Sums up the tables that an export would make. Names come from the export's table plans, fields
 * and keys from the layout, and the record counts from walking the stored extents.
 */
#include "export/type_summary.h"

#include <algorithm>

#include "format/layout.h"
#include "read/record_walk.h"

namespace kesta::dbtool {

namespace {

// Records that an export writes: allocated ones in use (word 1 above 0).
std::int64_t records_written(db_file& file, const db_layout& l, int r) {
  const record_descriptor& d = l.descriptors[static_cast<std::size_t>(r)];
  std::int64_t allocated = allocated_records(l, r), count = 0;
  for (int k = 0; k < EXTENT_COUNT && allocated > 0; ++k) {
    // Record numbers start at 1 and run on through the extents. With 100 an extent and 150
    // allocated, the walks cover 1 to 100 and 101 to 150; the third would start at 201 and ends
    // the loop.
    std::int64_t first = k * static_cast<std::int64_t>(d.per_extent) + 1;
    std::int64_t last = std::min<std::int64_t>(first + d.per_extent - 1, allocated);
    if (first > last) break;
    walk_extent(file, l, r, first, last, [&](std::int64_t, const std::uint8_t* bytes, std::int64_t) {
      count += get_int16(bytes) > 0;
    });
  }
  return count;
}

}  // namespace

std::vector<type_summary> summarize_types(export_source& source) {
  const db_layout& l = source.layout;
  std::vector<table_plan> tables = export_tables(source);
  std::vector<type_summary> out;
  for (const table_plan& t : tables) {
    const int r = t.shape.number;
    type_summary s;
    s.number = r;
    s.name = t.shape.name;
    s.text = t.shape.text;
    for (int f = 1; f <= l.h.NFLD; ++f) s.fields += l.fields[static_cast<std::size_t>(f)].record_type == r;
    int key = l.key_field[static_cast<std::size_t>(r)];
    // The range is tested before key is used as an index; a key field outside 1 to NFLD, or one of
    // another record type, counts as no key.
    s.keyed = key >= 1 && key <= l.h.NFLD && l.fields[static_cast<std::size_t>(key)].record_type == r;
    s.records = records_written(source.file, l, r);
    out.push_back(s);
  }
  return out;
}

}  // namespace kesta::dbtool
