// The column mapping of the export, one for every format and for SQL on the
// files: which columns a record type's table gets, the names tables, columns
// and indexes go under, and where each value comes from.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "export/export_values.h"
#include "export/records_in_use.h"
#include "export/table_writer.h"
#include "platform/host_code_page.h"
#include "read/db_file.h"
#include "read/db_layout.h"

namespace kesta::dbtool {

// Fields protected against reading by the password file beside the database
// at `path`, as the dictionary open reads it: entry f for field f. A file
// that is there but cannot be read fails closed: source_error, since what it
// protects is not known.
std::vector<bool> protected_fields(const std::string& path, int nfld);

// Where a column's value comes from: the record number, a field, or one
// link value.
struct column_source {
  int field = 0;            // 0 for the record number and link values
  int word_offset = 0;      // of a link value; 0 for the record number
  int linked_type = 0;      // the record type a link value names a record of
};

struct table_plan {
  table_shape shape;
  std::vector<column_source> sources;   // one a column of the shape
};

// Longest name PostgreSQL keeps whole; longer names are cut to it for
// every format, so that all of them carry the same names.
constexpr std::size_t SQL_NAME_BYTES = 63;

// The tables of record types `types`, in that order: the record number,
// the fields of the type in field order less the `hidden` ones, then three
// values for each link that names the type (entry 0 too when it names it,
// as byteflip reads the table). Names are UTF-8 through `page`; a name that
// SQL would take for one before it in the same table (tables and indexes: in
// the export), in any ASCII case, gets "_2", "_3", ...; a record type without
// a name is "record type N"; SQLite's own prefix "sqlite_" gets "t_" before it.
std::vector<table_plan> plan_tables(const db_layout& layout, const std::vector<int>& types,
                                    const std::vector<bool>& hidden, const host_code_page& page);

// A record is in use, and a row, when its word 1 is above 0.
inline bool record_in_use(const std::uint8_t* bytes) { return get_int16(bytes) > 0; }

// The values of records' columns. A value that does not fit its record is
// null; so is a link value that names no record in use of the linked type
// (0 names none), so that a foreign key holds for every value.
class column_values {
 public:
  // Reads which records of the types that link values of `tables` name are
  // in use (a bit a record).
  column_values(db_file& file, const db_layout& layout, const std::vector<table_plan>& tables);

  // A column's value, found once for every record of the table.
  struct column_read {
    enum { none, record_number, field, link } kind = none;
    int type_code = 0, byte_offset = 0, size = 0;
    const records_in_use* linked = nullptr;
    // What the column holds in record `number`, told to `to` as
    // visit_field tells it.
    template <typename receiver>
    auto visit(std::int64_t number, const std::uint8_t* bytes, receiver&& to) const {
      switch (kind) {
        case record_number: return to.integer(number);
        case field: return visit_field(type_code, bytes + byte_offset, size, to);
        case link: {
          std::int32_t n = get_int32(bytes + byte_offset);
          return linked->has(n) ? to.integer(n) : to.null();
        }
        default: return to.null();
      }
    }
    void put(std::int64_t number, const std::uint8_t* bytes, export_value& v) const {
      visit(number, bytes, value_into{v});
    }
  };

  // How the columns of `table`, one of those given to the constructor, are read.
  const std::vector<column_read>& reads(const table_plan& table) const {
    return reads_[static_cast<std::size_t>(table.shape.number)];
  }

  // One value a column of `table`, one of those given to the constructor,
  // for record `number`, whose bytes are at `bytes`.
  void fill(const table_plan& table, std::int64_t number, const std::uint8_t* bytes,
            std::vector<export_value>& values) const {
    const std::vector<column_read>& reads = reads_[static_cast<std::size_t>(table.shape.number)];
    values.resize(reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i) reads[i].put(number, bytes, values[i]);
  }

 private:
  std::map<int, records_in_use> linked_;
  std::vector<std::vector<column_read>> reads_;   // by record type
};

// A writer that makes its rows straight from the records' bytes, without a
// row of values between: the text forms, where that is most of the time.
class record_formatter {
 public:
  virtual ~record_formatter() = default;
  virtual void record(const std::vector<column_values::column_read>& reads, std::int64_t number,
                      const std::uint8_t* bytes) = 0;
};

}  // namespace kesta::dbtool
