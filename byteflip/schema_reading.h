// The front of a database file (header, descriptors, schema tables, texts)
// read as the conversion will leave it, before anything is changed: what
// the checks before the question need to know.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "header_test.h"

namespace kesta {

// Bytes of the file's front with the exchanges of the flags made in memory:
// the numbers as the conversion will leave them.
class front_bytes {
 public:
  front_bytes() = default;
  front_bytes(std::vector<std::uint8_t> bytes, const swab_flags& flags);
  long size() const { return static_cast<long>(bytes_.size()); }
  std::int16_t int16_at(long at) const;
  std::int32_t int32_at(long at) const;
  std::int8_t int8_at(long at) const { return static_cast<std::int8_t>(bytes_[static_cast<std::size_t>(at)]); }

 private:
  std::vector<std::uint8_t> bytes_;
  swab_flags flags_;
};

struct schema_view {
  // False when the counts of the header are no database's; `unsound` then
  // says which count and why.
  bool sound = false;
  std::string unsound;
  std::int16_t NREC = 0, NLINK = 0;
  // The header, descriptors and schema tables (to the text area's Y + 4),
  // when the file holds them.
  front_bytes front;
  bool has_tables = false;
  long text_y = 0;                  // Y: the two lengths of the name blocks
  std::int16_t field_strings = 0;   // the lengths at Y and Y + 2
  std::int16_t record_names = 0;
  long long needed = 0;         // bytes the file must hold for what its schema names
  std::string needed_by;        // what ends there: "the dictionary ends", "the records of type 2 end"
  // Where the data area starts, past everything the database open and
  // phase II read (the dictionary, the hash table): an even byte, or -1
  // when the header gives no such place.
  long long front_end = -1;
  std::int16_t NFLD = 0;
  std::vector<std::int16_t> field_record_types;   // entry f for field f; entry 0 unused
};

// Reads the front of the file through `handle` (whose file holds `size`
// bytes) with the exchanges of `flags` made in memory. A read that fails
// ends the program with status 1, naming `name` and the reason.
schema_view read_schema(const char* name, int handle, long long size, const swab_flags& flags);

// Where phase I stops when it leaves the rest of the file to phase III: the
// end of the front, or -1 for the whole file (nothing to exchange, or no
// front the header makes sure of).
long phase_one_end(const schema_view& schema, long long size, const swab_flags& flags);

// Ends the program with status 1 when the file is shorter than its schema
// says: the conversion would stop half-way on it.
void refuse_short_file(const char* name, const schema_view& schema, long long size);

}  // namespace kesta
