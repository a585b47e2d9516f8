// The data dictionary: the in-memory schema of the one open database, and the
// record-access state that belongs to it.
//
// One global object, filled by the first db_open and kept until the program
// ends. Tables indexed by record type (1..NREC) or field (1..NFLD) have an
// unused entry 0, so their sizes are NREC + 1 and NFLD + 1.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "format/layout.h"

namespace kesta {

// Text-table flags of db_open.
constexpr int LOAD_FIELD_STRINGS = 1;
constexpr int LOAD_FIELD_NAMES   = 2;
constexpr int LOAD_RECORD_NAMES  = 4;
constexpr int LOAD_RECORD_TEXTS  = 8;
constexpr int LOAD_ALL_TEXTS     = 15;

constexpr int DB_NAME_SIZE = 16;          // 15 characters and terminator
constexpr int DESC_CACHE_SLOTS = 10;
constexpr int NOT_CACHED = -1;
constexpr std::int32_t NO_RECORD_MARKER = -1;   // current record that gfield honours

struct field_span {
  std::int16_t first;   // lowest field of the record type, 0 = none
  std::int16_t last;    // highest field of the record type, 0 = none
};

// One text table: entries 0..N point into `buffer` (or at an empty text).
struct text_table {
  std::vector<char> buffer;
  std::vector<const char*> entries;
};

struct data_dictionary {
  bool open = false;              // set once a database has been loaded

  // Header values; `header` is the whole header as read, volume table included.
  db_header header{};
  std::int16_t NREC = 0;
  std::int16_t NFLD = 0;
  std::int16_t NLINK = 0;
  std::int32_t HTLSTRT = 0;
  std::int32_t HTLEND = 0;
  std::int32_t HTLTH = 0;
  std::int32_t SDAREA = 0;
  std::int32_t header_values[HEADER_VALUE_COUNT] = {};   // bytes 24..55, kept current by record access

  // Schema tables.
  std::vector<std::int16_t> key_field;       // NREC + 1
  std::vector<std::int16_t> record_length;   // NREC + 1, in words
  std::vector<link_entry> links;             // NLINK + 1
  std::vector<field_entry> fields;           // NFLD + 1
  std::vector<field_span> field_range;       // NREC + 1

  // Text tables, loaded on request.
  text_table field_strings;    // flag 1, NFLD entries
  text_table field_names;      // flag 2, NFLD entries
  text_table record_names;     // flag 4, NREC entries
  text_table record_texts;     // flag 8, NREC entries
  int loaded_flags = 0;

  // Read protection: ordinal of the upasswd record protecting field f, or 0.
  std::vector<std::int16_t> read_protect;    // NFLD + 1

  // Open-database facts.
  char db_name[DB_NAME_SIZE] = {};
  bool is_dictionary = false;     // the open database is kesta.db
  // Two characters from DATETP ("AM" when unset); "A" first selects square brackets.
  char date_type[3] = {'A', 'M', '\0'};

  // Record-access state, per record type (NREC + 1 entries).
  std::vector<std::int32_t> current_record;
  std::vector<std::int32_t> record_address;   // 0 = not yet computed
  std::vector<std::int16_t> record_volume;
  std::vector<std::int16_t> desc_slot;        // NOT_CACHED or a desc_cache slot
  std::vector<std::array<std::uint8_t, DESCRIPTOR_SIZE>> desc_cache;   // min(NREC, 10) slots
  std::int16_t next_slot = 0;
  int volume_handles[VOLUME_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

extern data_dictionary dict;

}  // namespace kesta
