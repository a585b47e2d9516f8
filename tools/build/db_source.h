// The readable source of a database file, as dbtool takes it from JSON.
//
// parse_source checks everything and resolves names and numbers, so that the
// image writer only lays out what it is given. Every fault is a source_error
// whose message names the item ("fields[3].length: ...").
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "format/layout.h"

namespace kesta::dbtool {

struct source_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct extent_source {
  std::int32_t start_block = 0;   // counted from the volume's base block; 0 = not allocated
  std::int8_t volume = 0;
};

struct record_type_source {
  std::string name;               // record-type name block
  std::string text;               // 16-byte text
  std::int16_t key_field = 0;     // field number, 0 = no key
  std::int16_t record_length = 0; // words; 0 = computed from the fields and links
  std::int32_t per_extent = 16;   // P
  int auto_extents = 1;           // extents to place in the data area when `extents` is empty
  std::vector<extent_source> extents;
  std::int32_t next_record = 1;
  std::int32_t free_head = 0;
  std::int32_t word4 = 0;
};

struct field_source {
  std::string name;               // 44-byte name
  std::string string;             // field string block
  std::int16_t record_type = 0;
  std::int16_t offset = 0;        // word offset from 1; 0 = placed after the previous field
  std::int16_t length = 0;
  std::int16_t type_code = 0;
  std::int16_t word8 = 0;
  std::int16_t word10 = 0;
};

struct link_source {
  link_entry entry{};             // offsets 0 = placed after the record's fields
};

struct upasswd_source {
  std::string field;              // the 5-byte field number column
  std::string password;           // 23 bytes; blank = no password
  std::string second;             // 23 bytes
};

struct field_idx_source {
  std::int16_t w0 = 1;
  std::int16_t w5 = 0;
  std::vector<std::int16_t> descriptors;
  std::vector<std::int16_t> btmapp;   // entries 1..w2; entry 0 is written as 0
  std::vector<std::int16_t> third;
  std::vector<std::int32_t> longs;
};

struct db_source {
  std::int16_t word0 = 0;
  std::int32_t header_values[HEADER_VALUE_COUNT] = {};
  std::int32_t hash_slots = 64;                 // HTLTH
  std::optional<std::int32_t> htlstrt;          // default: the word after the texts
  std::optional<std::int32_t> sdarea;           // default: the block after the hash table
  std::optional<std::int64_t> file_length;      // bytes of the file; default: what the layout takes
  volume_entry volumes[VOLUME_COUNT] = {};
  std::vector<std::int16_t> third_table;        // NREC + 2 entries, or empty for zeros
  std::vector<record_type_source> record_types; // record type r at index r - 1
  std::vector<field_source> fields;             // field f at index f - 1
  std::vector<link_source> links;               // link entry l at index l - 1
  link_entry link0{};                           // link entry 0, as it stands (zero in our own files)
  bool no_link_table = false;                   // NLINK -1: not even entry 0 (no links then)
  std::optional<std::vector<upasswd_source>> upasswd;
  std::optional<field_idx_source> field_idx;
};

// Checks and resolves a parsed source.
db_source parse_source(const nlohmann::json& source);

// NLINK of the file the source describes.
inline std::int16_t nlink_of(const db_source& s) {
  return s.no_link_table ? static_cast<std::int16_t>(NLINK_NO_TABLE)
                         : static_cast<std::int16_t>(s.links.size());
}

// Text of the source to the bytes of the file: every character is one byte
// (code points 0 to 255), so any stored byte can be written and read back.
std::string bytes_from_text(const std::string& utf8, const std::string& item);
std::string text_from_bytes(const std::string& bytes);

}  // namespace kesta::dbtool
