// Which columns the export makes of a record type and where each value comes
// from: the one mapping of fields and link values to columns, shared by every
// format and by the readers that must show the same columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_values.h"
#include "export/table_writer.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

// Fields protected against reading by the password file beside the database
// at `path`, as the dictionary open reads it: entry f for field f. A file
// that is there but cannot be read fails closed: source_error, since what it
// protects is not known.
std::vector<bool> protected_fields(const std::string& path, int nfld);

// Where a column's value comes from: a field, or one link value.
struct column_source {
  int field = 0;            // 0 for a link value
  int word_offset = 0;      // of the link value
};

struct table_plan {
  table_shape shape;
  std::vector<column_source> sources;   // one a column of `shape`
};

// The columns of record type r: its fields in field order, less the hidden
// ones; with `links`, its link values too (entry 0 only when it names the
// type, as byteflip reads the table), three a link side, each a column that
// names a record number.
table_plan plan_of(const db_layout& layout, int record_type, const std::vector<bool>& hidden, bool links);

// The value of a column in the record `bytes` of `record_words` words. A
// value that does not fit its record is null; so is a link value 0, which
// names no record.
export_value column_value(const db_layout& layout, const column_source& column, const std::uint8_t* bytes,
                          std::int64_t record_words);

// A record is in use, and a row, when its word 1 is above 0.
inline bool record_in_use(const std::uint8_t* bytes) { return get_int16(bytes) > 0; }

}  // namespace kesta::dbtool
