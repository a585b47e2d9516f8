// Byte layout of a database file: offsets, widths, typed reads and writes.
//
// Every number is in host order, exactly as stored. A word is 16 bits; a word
// address A names byte 2 * A. Positions are computed in 64-bit arithmetic so
// that a damaged count can be checked before it positions anything.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/file_position.h"

namespace kesta {

// --- units ---
constexpr int WORD_BYTES  = 2;
constexpr int BLOCK_BYTES = 512;
constexpr int BLOCK_WORDS = 256;

// --- header, bytes 0 to 375 ---
constexpr int HDR_WORD0   = 0;    // int16, carried unchanged
constexpr int HDR_NREC    = 2;    // int16, number of record types (0..255)
constexpr int HDR_NFLD    = 4;    // int16, number of fields
constexpr int HDR_NLINK   = 6;    // int16, highest index of the link table (-1: no table)
constexpr int HDR_HTLSTRT = 8;    // int32, word address of the first hash slot
constexpr int HDR_HTLEND  = 12;   // int32, word address just past the last slot
constexpr int HDR_HTLTH   = 16;   // int32, number of hash slots
constexpr int HDR_SDAREA  = 20;   // int32, word address of the data area
constexpr int HDR_VALUES  = 24;   // 8 x int32, rewritten with every descriptor
constexpr int HDR_VOLUMES = 56;   // 8 x 40-byte volume entries
constexpr int HEADER_SIZE = 376;
constexpr int HEADER_READ_SIZE = 378;  // what the loader reads; the last two bytes are unused

constexpr int HEADER_VALUE_COUNT = 8;
constexpr int HEADER_VALUES_SIZE = 32;
constexpr int NREC_MAX = 255;
constexpr int NLINK_NO_TABLE = -1;   // no link entry at all, not even entry 0

// --- volume table entry, 40 bytes ---
constexpr int VOLUME_COUNT      = 8;
constexpr int VOLUME_ENTRY_SIZE = 40;
constexpr int VOL_LEAD          = 0;    // 32 bytes, carried unchanged
constexpr int VOL_LEAD_SIZE     = 32;
constexpr int VOL_BASE_BLOCK    = 32;   // int32, block that extent starts count from
constexpr int VOL_TAIL          = 36;   // 4 bytes, carried unchanged
constexpr int VOL_TAIL_SIZE     = 4;

// --- record-type descriptor, 66 bytes at 310 + 66 * r ---
constexpr int DESCRIPTOR_BASE     = 310;
constexpr int DESCRIPTOR_SIZE     = 66;
constexpr int DESC_NEXT_RECORD    = 0;    // int32, records 1 .. this - 1 are allocated
constexpr int DESC_WORD4          = 4;    // int32, carried unchanged
constexpr int DESC_PER_EXTENT     = 8;    // int32, records per extent (P)
constexpr int DESC_FREE_HEAD      = 12;   // int32, first free record, 0 = none
constexpr int DESC_EXTENT_START   = 16;   // 10 x int32, start block of extent k, 0 = none
constexpr int DESC_EXTENT_VOLUME  = 56;   // 10 x int8 (signed), volume of extent k
constexpr int EXTENT_COUNT        = 10;
constexpr int DESC_INT32_COUNT    = 14;   // offsets 0 to 55 are int32

// --- link table entry, 12 bytes ---
constexpr int LINK_ENTRY_SIZE = 12;
constexpr int LNK_TYPE_A      = 0;    // int16, first record type
constexpr int LNK_WORD2       = 2;    // int16, carried unchanged
constexpr int LNK_WORD4       = 4;    // int16, carried unchanged
constexpr int LNK_TYPE_B      = 6;    // int16, second record type
constexpr int LNK_OFFSET_A    = 8;    // int16, word offset of the link values in A
constexpr int LNK_OFFSET_B    = 10;   // int16, word offset of the link values in B

// --- field table entry, 12 bytes ---
constexpr int FIELD_ENTRY_SIZE = 12;
constexpr int FLD_RECORD_TYPE  = 0;   // int16, record type of the field
constexpr int FLD_OFFSET       = 2;   // int16, word offset in the record, from 1
constexpr int FLD_LENGTH       = 4;   // int16, declared length in bytes
constexpr int FLD_TYPE         = 6;   // int16, type code
constexpr int FLD_WORD8        = 8;   // int16, carried unchanged
constexpr int FLD_WORD10       = 10;  // int16, carried unchanged

// --- text area ---
constexpr int FIELD_NAME_WIDTH  = 44;
constexpr int RECORD_TEXT_WIDTH = 16;
constexpr file_position POSITION_LIMIT   = 32768;  // X is addressed with 16-bit arithmetic

// --- hash slot, 3 words ---
constexpr int SLOT_SIZE       = 6;
constexpr int SLOT_WORDS      = 3;
constexpr int SLOT_TYPE_CHECK = 0;    // 16-bit word: low 8 bits type, high 8 bits check byte
constexpr int SLOT_RECORD     = 2;    // int32, 0 = empty, -1 = deleted
constexpr std::int32_t SLOT_EMPTY   = 0;
constexpr std::int32_t SLOT_DELETED = -1;

// --- record words ---
constexpr int REC_TYPE       = 1;   // word offset of the record type (<= 0: free)
constexpr int REC_STATUS     = 2;   // word offset of the status word
constexpr int REC_FREE_NEXT  = 2;   // words 2-3 of a free record: next free, int32
constexpr int REC_KEY        = 3;   // word offset of the key field
constexpr std::uint16_t REC_STATUS_FLAG = 0x8000;

// --- type codes ---
constexpr int TYPE_TEXT   = 5;     // text of the declared length
constexpr int TYPE_HIDDEN = 100;   // bytes of the declared length; never looked up by name
constexpr std::int16_t EMPTY_INT16 = static_cast<std::int16_t>(0x8000);  // empty value of type 3

// Storage size in bytes of a field of `type_code` with `declared_length`.
constexpr int field_storage_size(int type_code, int declared_length) {
  switch (type_code) {
    case 1: case 3: case 7: return 2;
    case 2: case 4: return 4;
    case 6: case 8: return 8;
    default: return declared_length;
  }
}

// Words a field occupies: record access reads and writes whole words.
constexpr int field_storage_words(int type_code, int declared_length) {
  return (field_storage_size(type_code, declared_length) + 1) / 2;
}

// --- positions, in bytes unless named as word addresses ---
constexpr file_position descriptor_position(file_position record_type) {
  return DESCRIPTOR_BASE + DESCRIPTOR_SIZE * record_type;
}
constexpr file_position schema_start(file_position nrec) { return HEADER_SIZE + DESCRIPTOR_SIZE * nrec; }

// Size S of the five schema tables.
constexpr file_position schema_size(file_position nrec, file_position nfld, file_position nlink) {
  return 2 * (nrec + 1) + 2 * (nrec + 1) + 2 * (nrec + 2) + LINK_ENTRY_SIZE * (nlink + 1) +
         FIELD_ENTRY_SIZE * (nfld + 1);
}
// Bytes of the key-field, record-length and third tables, read as one block.
constexpr file_position schema_word_tables_size(file_position nrec) { return 6 * nrec + 8; }
constexpr file_position link_table_position(file_position nrec) { return schema_start(nrec) + schema_word_tables_size(nrec); }
constexpr file_position field_table_position(file_position nrec, file_position nlink) {
  return link_table_position(nrec) + LINK_ENTRY_SIZE * (nlink + 1);
}
constexpr file_position text_area_x(file_position nrec, file_position nfld, file_position nlink) {
  return schema_start(nrec) + schema_size(nrec, nfld, nlink);
}
constexpr file_position text_area_y(file_position nrec, file_position nfld, file_position nlink) {
  return text_area_x(nrec, nfld, nlink) + 4 + FIELD_NAME_WIDTH * nfld + RECORD_TEXT_WIDTH * nrec;
}
constexpr file_position field_names_position(file_position x) { return x + 4; }
constexpr file_position record_texts_position(file_position x, file_position nfld) { return x + 4 + FIELD_NAME_WIDTH * nfld; }
constexpr file_position field_strings_position(file_position y) { return y + 4; }
constexpr file_position record_names_position(file_position y, file_position field_strings_size) {
  return y + 4 + field_strings_size;
}
// Word address of hash slot i.
constexpr file_position slot_address(file_position htlstrt, file_position i) { return htlstrt + SLOT_WORDS * i; }

// --- typed access in host order ---
inline std::int16_t get_int16(const std::uint8_t* at) {
  std::int16_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
inline std::int32_t get_int32(const std::uint8_t* at) {
  std::int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
inline void put_int16(std::uint8_t* at, std::int16_t v) { std::memcpy(at, &v, sizeof v); }
inline void put_int32(std::uint8_t* at, std::int32_t v) { std::memcpy(at, &v, sizeof v); }

// --- decoded forms ---
struct volume_entry {
  std::uint8_t lead[VOL_LEAD_SIZE];
  std::int32_t base_block;
  std::uint8_t tail[VOL_TAIL_SIZE];
};

struct db_header {
  std::int16_t word0;
  std::int16_t NREC;
  std::int16_t NFLD;
  std::int16_t NLINK;
  std::int32_t HTLSTRT;
  std::int32_t HTLEND;
  std::int32_t HTLTH;
  std::int32_t SDAREA;
  std::int32_t header_values[HEADER_VALUE_COUNT];
  volume_entry volumes[VOLUME_COUNT];
};

struct record_descriptor {
  std::int32_t next_record;
  std::int32_t word4;
  std::int32_t per_extent;
  std::int32_t free_head;
  std::int32_t extent_start[EXTENT_COUNT];
  std::int8_t extent_volume[EXTENT_COUNT];
};

struct link_entry {
  std::int16_t type_a;
  std::int16_t word2;
  std::int16_t word4;
  std::int16_t type_b;
  std::int16_t offset_a;
  std::int16_t offset_b;
};

struct field_entry {
  std::int16_t record_type;
  std::int16_t word_offset;
  std::int16_t length;
  std::int16_t type_code;
  std::int16_t word8;
  std::int16_t word10;
};

struct hash_slot {
  std::uint8_t record_type;   // low 8 bits of the first word
  std::uint8_t check;         // high 8 bits: XOR of the key bytes, 0 = no check
  std::int32_t record_number;
};

// Reads and writes of each form from/to its bytes in the file.
inline void read_volume(const std::uint8_t* at, volume_entry& v) {
  std::memcpy(v.lead, at + VOL_LEAD, VOL_LEAD_SIZE);
  v.base_block = get_int32(at + VOL_BASE_BLOCK);
  std::memcpy(v.tail, at + VOL_TAIL, VOL_TAIL_SIZE);
}
inline void write_volume(std::uint8_t* at, const volume_entry& v) {
  std::memcpy(at + VOL_LEAD, v.lead, VOL_LEAD_SIZE);
  put_int32(at + VOL_BASE_BLOCK, v.base_block);
  std::memcpy(at + VOL_TAIL, v.tail, VOL_TAIL_SIZE);
}

// The eight header values at bytes 24 to 55 (32 bytes).
inline void read_header_values(const std::uint8_t* at, std::int32_t* values) {
  for (int i = 0; i < HEADER_VALUE_COUNT; ++i) values[i] = get_int32(at + 4 * i);
}
inline void write_header_values(std::uint8_t* at, const std::int32_t* values) {
  for (int i = 0; i < HEADER_VALUE_COUNT; ++i) put_int32(at + 4 * i, values[i]);
}

// Header from the first HEADER_SIZE bytes of a file.
inline void read_header(const std::uint8_t* at, db_header& h) {
  h.word0 = get_int16(at + HDR_WORD0);
  h.NREC = get_int16(at + HDR_NREC);
  h.NFLD = get_int16(at + HDR_NFLD);
  h.NLINK = get_int16(at + HDR_NLINK);
  h.HTLSTRT = get_int32(at + HDR_HTLSTRT);
  h.HTLEND = get_int32(at + HDR_HTLEND);
  h.HTLTH = get_int32(at + HDR_HTLTH);
  h.SDAREA = get_int32(at + HDR_SDAREA);
  read_header_values(at + HDR_VALUES, h.header_values);
  for (int v = 0; v < VOLUME_COUNT; ++v)
    read_volume(at + HDR_VOLUMES + VOLUME_ENTRY_SIZE * v, h.volumes[v]);
}
inline void write_header(std::uint8_t* at, const db_header& h) {
  put_int16(at + HDR_WORD0, h.word0);
  put_int16(at + HDR_NREC, h.NREC);
  put_int16(at + HDR_NFLD, h.NFLD);
  put_int16(at + HDR_NLINK, h.NLINK);
  put_int32(at + HDR_HTLSTRT, h.HTLSTRT);
  put_int32(at + HDR_HTLEND, h.HTLEND);
  put_int32(at + HDR_HTLTH, h.HTLTH);
  put_int32(at + HDR_SDAREA, h.SDAREA);
  write_header_values(at + HDR_VALUES, h.header_values);
  for (int v = 0; v < VOLUME_COUNT; ++v)
    write_volume(at + HDR_VOLUMES + VOLUME_ENTRY_SIZE * v, h.volumes[v]);
}

inline void read_descriptor_bytes(const std::uint8_t* at, record_descriptor& d) {
  d.next_record = get_int32(at + DESC_NEXT_RECORD);
  d.word4 = get_int32(at + DESC_WORD4);
  d.per_extent = get_int32(at + DESC_PER_EXTENT);
  d.free_head = get_int32(at + DESC_FREE_HEAD);
  for (int k = 0; k < EXTENT_COUNT; ++k) {
    d.extent_start[k] = get_int32(at + DESC_EXTENT_START + 4 * k);
    d.extent_volume[k] = static_cast<std::int8_t>(at[DESC_EXTENT_VOLUME + k]);
  }
}
inline void write_descriptor_bytes(std::uint8_t* at, const record_descriptor& d) {
  put_int32(at + DESC_NEXT_RECORD, d.next_record);
  put_int32(at + DESC_WORD4, d.word4);
  put_int32(at + DESC_PER_EXTENT, d.per_extent);
  put_int32(at + DESC_FREE_HEAD, d.free_head);
  for (int k = 0; k < EXTENT_COUNT; ++k) {
    put_int32(at + DESC_EXTENT_START + 4 * k, d.extent_start[k]);
    at[DESC_EXTENT_VOLUME + k] = static_cast<std::uint8_t>(d.extent_volume[k]);
  }
}

inline void read_link(const std::uint8_t* at, link_entry& l) {
  l.type_a = get_int16(at + LNK_TYPE_A);
  l.word2 = get_int16(at + LNK_WORD2);
  l.word4 = get_int16(at + LNK_WORD4);
  l.type_b = get_int16(at + LNK_TYPE_B);
  l.offset_a = get_int16(at + LNK_OFFSET_A);
  l.offset_b = get_int16(at + LNK_OFFSET_B);
}
inline void write_link(std::uint8_t* at, const link_entry& l) {
  put_int16(at + LNK_TYPE_A, l.type_a);
  put_int16(at + LNK_WORD2, l.word2);
  put_int16(at + LNK_WORD4, l.word4);
  put_int16(at + LNK_TYPE_B, l.type_b);
  put_int16(at + LNK_OFFSET_A, l.offset_a);
  put_int16(at + LNK_OFFSET_B, l.offset_b);
}

inline void read_field_entry(const std::uint8_t* at, field_entry& f) {
  f.record_type = get_int16(at + FLD_RECORD_TYPE);
  f.word_offset = get_int16(at + FLD_OFFSET);
  f.length = get_int16(at + FLD_LENGTH);
  f.type_code = get_int16(at + FLD_TYPE);
  f.word8 = get_int16(at + FLD_WORD8);
  f.word10 = get_int16(at + FLD_WORD10);
}
inline void write_field_entry(std::uint8_t* at, const field_entry& f) {
  put_int16(at + FLD_RECORD_TYPE, f.record_type);
  put_int16(at + FLD_OFFSET, f.word_offset);
  put_int16(at + FLD_LENGTH, f.length);
  put_int16(at + FLD_TYPE, f.type_code);
  put_int16(at + FLD_WORD8, f.word8);
  put_int16(at + FLD_WORD10, f.word10);
}

// The first slot word is a 16-bit word in host order: type in its low byte.
inline void read_slot(const std::uint8_t* at, hash_slot& s) {
  auto word = static_cast<std::uint16_t>(get_int16(at + SLOT_TYPE_CHECK));
  s.record_type = static_cast<std::uint8_t>(word & 0xFF);
  s.check = static_cast<std::uint8_t>(word >> 8);
  s.record_number = get_int32(at + SLOT_RECORD);
}
inline void write_slot(std::uint8_t* at, const hash_slot& s) {
  auto word = static_cast<std::uint16_t>(s.record_type | (s.check << 8));
  put_int16(at + SLOT_TYPE_CHECK, static_cast<std::int16_t>(word));
  put_int32(at + SLOT_RECORD, s.record_number);
}

}  // namespace kesta
