// The column mapping of the export, one for every format and for SQL on the
// files: which columns a record type's table gets, where each value comes
// from, and the names tables, columns and indexes go under.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_values.h"
#include "export/table_writer.h"
#include "platform/host_code_page.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

// Where a column's value comes from: the record number, a field, or one
// link value.
struct column_source {
  int field = 0;            // 0 for the record number and link values
  int word_offset = 0;      // of a link value; 0 for the record number
  int linked_type = 0;      // the record type a link value names a record of
};

struct export_table {
  table_shape shape;
  std::vector<column_source> sources;   // one a column of the shape
};

// Longest name PostgreSQL keeps whole; longer names are cut to it for
// every format, so that all of them carry the same names.
constexpr std::size_t SQL_NAME_BYTES = 63;

// The tables of record types `types`, in that order: the record number,
// the fields of the type in field order less the `hidden` ones, then three
// values for each link that names the type (entry 0 too when it names it).
// Names are UTF-8 through `page`; a name that SQL would take for one before
// it in the same table (tables: in the export) gets "_2", "_3", ...
std::vector<export_table> plan_tables(const db_layout& layout, const std::vector<int>& types,
                                      const std::vector<bool>& hidden, const host_code_page& page);

// The record types whose records in use the link values of `tables` name.
std::vector<int> linked_types(const std::vector<export_table>& tables);

}  // namespace kesta::dbtool
