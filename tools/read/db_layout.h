// The header, descriptors, schema tables and texts of any database file,
// read without trusting a number: each count and size is checked against the
// layout and the file's length before it is used, and every fault goes to a
// problem sink instead of ending the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "read/check_problem.h"
#include "read/db_file.h"
#include "format/layout.h"

namespace kesta::dbtool {

struct db_layout {
  // How far the file could be read: each level holds all before it.
  enum level_t { NOTHING, TABLES, TEXTS } level = NOTHING;
  bool geometry_ok = false;  // HTLSTRT, HTLEND, HTLTH and SDAREA hold together
  bool foreign = false;      // written with another byte or word order

  db_header h{};
  std::int64_t x = 0, y = 0;          // the two text areas
  std::int64_t texts_end = 0;         // byte after the record-type name block
  std::int16_t names_size = 0, record_texts_size = 0;
  std::int16_t strings_size = 0, record_names_size = 0;

  // Tables indexed by record type, field and link number; entry 0 unused.
  std::vector<record_descriptor> descriptors;
  std::vector<std::int16_t> key_field, record_length;
  std::vector<link_entry> links;        // 0 .. NLINK (empty when NLINK is -1)
  std::vector<field_entry> fields;
  std::vector<std::string> field_names;   // trimmed 44-byte names, as bytes
  std::vector<std::string> record_texts;  // trimmed 16-byte texts
  std::vector<std::string> record_names;  // from the record-type name block
};

// Reads what can be read of the file's layout; problems of the header and
// the texts go to `report`.
db_layout read_layout(db_file& file, const problem_sink& report);

// A fixed-width text with trailing blanks and NULs removed, cut at its first NUL.
std::string trimmed_text(const std::uint8_t* at, std::size_t width);

// "record type 2 (ORDER)", "field 5 (QTY)": names for messages.
std::string record_type_label(const db_layout& layout, int record_type);
std::string field_label(const db_layout& layout, int field);

}  // namespace kesta::dbtool
