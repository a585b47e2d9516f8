// Records of a database file: their source, their bytes in the extents, and
// their entries in the hash table.
//
// Keyed records are entered where the search of the record layer looks for
// them: the library's key hash, then linear probing that wraps at HTLEND.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "build/db_source.h"

namespace kesta::dbtool {

struct byte_piece {
  std::int32_t at = 0;               // byte position within the record, from 0
  std::vector<std::uint8_t> bytes;
};

struct field_value {
  std::int16_t field = 0;            // field number
  std::vector<std::uint8_t> bytes;   // the stored bytes, exactly field_size long
};

struct record_item {
  std::int32_t number = 0;
  bool free = false;                     // word 1 = 0 and words 2-3 the next free record
  std::optional<std::int16_t> word1;     // another value of word 1 than the type (or 0)
  std::uint16_t status = 0;              // word 2 of a record in use
  std::optional<std::int32_t> next_free; // link of a free record; default: the chain
  std::vector<field_value> values;
  std::vector<byte_piece> raw;           // written last, over anything else
  bool hashed = true;                    // entered in the hash table when keyed and in use
  std::optional<std::uint8_t> check;     // check byte of its slot; default: XOR of the key
  int deleted_before = 0;                // deleted slots written on its probe path first
  std::string item;                      // name of the item in messages
};

struct type_records {
  std::vector<record_item> records;
  // Left out of the source: derived from the records.
  bool explicit_extents = false;
  bool explicit_next_record = false;
  bool explicit_free_head = false;
};

struct hash_entry {
  std::int32_t slot = 0;             // 0 .. HTLTH - 1
  std::uint8_t record_type = 0;
  std::uint8_t check = 0;
  std::int32_t record = 0;           // -1 = deleted
};

struct records_source {
  std::vector<type_records> types;   // record type r at index r - 1
  std::vector<hash_entry> hash_entries;
};

// Reads "records" of each record type and the top-level "hash_entries" of a
// source that parse_source has accepted.
records_source parse_records(const nlohmann::json& source, const db_source& db);

// Gives the record types the extents, next record number and free-chain head
// their records need, where the source leaves them open.
void prepare_records(db_source& db, const records_source& records);

// Writes the records and the hash table into an image of build_image.
void write_records(std::vector<std::uint8_t>& image, const db_source& db,
                   const records_source& records);

}  // namespace kesta::dbtool
