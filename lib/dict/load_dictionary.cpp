/*
 * Fills the global dictionary from the open database file, whose bytes it gets through db_read_at.
 * load_dictionary reads the header, has its counts checked against the file's length and copies
 * them into dict; the table sizes, the length of the schema read and the loop bounds come from
 * those copies. The steps run in that order because each relies on the one before. Failures end in
 * dbherr, so a return means the tables are filled.
 */
#include <algorithm>
#include <new>
#include <string>

#include "core/reporting.h"
#include "dict/db_file_reads.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "format/schema_front.h"

namespace kesta {

namespace {

// Counts that no valid file has: the notes say which and why.
void check_counts(file_position length) {
  const db_header& h = dict.header;
  schema_front front = check_schema_front(h);
  file_position x = front.x;
  // The fault cases need no break, because db_damaged does not return.
  switch (front.fault) {
    case schema_fault::none:
      break;
    case schema_fault::nrec_range:
      db_damaged(": NREC " + std::to_string(h.NREC) + " is outside 0 to 255");
    case schema_fault::nfld_negative:
      db_damaged(": NFLD " + std::to_string(h.NFLD) + " is negative");
    case schema_fault::nlink_below:
      // -1 is a file without a link entry, not even entry 0: 12 x (NLINK + 1)
      // bytes is none.
      db_damaged(": NLINK " + std::to_string(h.NLINK) + " is below -1");
    case schema_fault::text_area_far:
      db_damaged(": its text area would start at byte " + std::to_string(x) +
               ", past 32767 (NREC " + std::to_string(h.NREC) + ", NFLD " +
               std::to_string(h.NFLD) + ", NLINK " + std::to_string(h.NLINK) + ")");
  }
  if (length < x)
    db_damaged(" is too short for its schema (" + std::to_string(length) +
               " bytes, the schema ends at byte " + std::to_string(x) + ")");
}

// Sizes the tables from the checked counts. With NREC 3 the tables by record type get 4 entries
// and the descriptor cache 3 slots; with NREC 200 they get 201 entries and the cache stops at 10.
void create_tables() {
  std::size_t types = static_cast<std::size_t>(dict.NREC) + 1;
  std::size_t fields = static_cast<std::size_t>(dict.NFLD) + 1;
  try {
    dict.read_protect.assign(fields, 0);
    dict.current_record.assign(types, 0);
    dict.record_address.assign(types, 0);
    dict.record_volume.assign(types, 0);
    dict.desc_slot.assign(types, NOT_CACHED);
    dict.desc_cache.assign(static_cast<std::size_t>(std::min<int>(dict.NREC, DESC_CACHE_SLOTS)), {});
    dict.key_field.assign(types, 0);
    dict.record_length.assign(types, 0);
    // NLINK may be -1: the sum is then 0, the table stays empty and the link loop in
    // read_schema_tables does not run.
    dict.links.assign(static_cast<std::size_t>(dict.NLINK) + 1, {});
    dict.fields.assign(fields, {});
    dict.field_range.assign(types, {0, 0});
  } catch (const std::bad_alloc&) {
    dbherr("Insufficient memory for data dictionary");
  }
  dict.next_slot = 0;
}

void read_schema_tables() {
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(schema_size(dict.NREC, dict.NFLD, dict.NLINK)));
  } catch (const std::bad_alloc&) {
    dbherr("Insufficient memory for data dictionary");
  }
  db_read_at(schema_start(dict.NREC), bytes.data(), static_cast<file_position>(bytes.size()));

  const std::uint8_t* at = bytes.data();
  for (int r = 0; r <= dict.NREC; ++r) dict.key_field[r] = get_int16(at + 2 * r);
  at += 2 * (dict.NREC + 1);
  for (int r = 0; r <= dict.NREC; ++r) dict.record_length[r] = get_int16(at + 2 * r);
  // Steps over the record lengths and the table after them, which has one entry more: with NREC 3,
  // 8 + 10 = 18 bytes.
  at += 2 * (dict.NREC + 1) + 2 * (dict.NREC + 2);   // the third table is not kept
  for (int l = 0; l <= dict.NLINK; ++l) read_link(at + LINK_ENTRY_SIZE * l, dict.links[l]);
  at += LINK_ENTRY_SIZE * (dict.NLINK + 1);
  for (int f = 0; f <= dict.NFLD; ++f) read_field_entry(at + FIELD_ENTRY_SIZE * f, dict.fields[f]);
}

// Lowest and highest field of each record type; fields of a type need not be
// contiguous, and fields naming no valid type are passed over.
void build_field_range() {
  // Fields are visited in ascending order, so the first hit fixes the low end and each later one
  // moves the high end: fields 4, 5 and 9 of one type give 4 to 9, whatever types 6 to 8 have.
  for (int f = 1; f <= dict.NFLD; ++f) {
    int r = dict.fields[f].record_type;
    if (r < 0 || r > dict.NREC) continue;
    field_span& span = dict.field_range[r];
    if (span.first == 0) span.first = static_cast<std::int16_t>(f);
    span.last = static_cast<std::int16_t>(f);
  }
}

}  // namespace

int load_dictionary() {
  file_position length = db_file_length();
  if (length < HEADER_SIZE)
    db_damaged(" is too short for its header (" + std::to_string(length) + " bytes)");
  std::uint8_t bytes[HEADER_READ_SIZE] = {};
  // A file may hold the header yet end before HEADER_READ_SIZE; the bytes it lacks stay zero.
  db_read_at(0, bytes, std::min<file_position>(length, HEADER_READ_SIZE));
  read_header(bytes, dict.header);
  check_counts(length);

  dict.NREC = dict.header.NREC;
  dict.NFLD = dict.header.NFLD;
  dict.NLINK = dict.header.NLINK;
  dict.HTLSTRT = dict.header.HTLSTRT;
  dict.HTLEND = dict.header.HTLEND;
  dict.HTLTH = dict.header.HTLTH;
  dict.SDAREA = dict.header.SDAREA;
  std::copy(std::begin(dict.header.header_values), std::end(dict.header.header_values),
            dict.header_values);

  create_tables();
  read_schema_tables();
  build_field_range();
  return dict.NREC + 1;
}

}  // namespace kesta
