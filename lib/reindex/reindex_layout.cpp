/*
 * Turns the header, dictionary and record descriptors of a database file into a reindex_layout, or
 * throws reindex_refusal with the reason. The header's byte order is settled first, because the
 * positions of the later parts are computed from its counts. Each part is then range-checked
 * before it is read, and the key field and extents of a type are checked before that type joins
 * the layout. Code that streams records or fills the table relies on these checks and does not
 * repeat them.
 */
#include "reindex/reindex_layout.h"

#include <algorithm>

#include "format/header_order.h"
#include "reindex/reindex_errors.h"

namespace kesta {

namespace {

constexpr int KEY_LIMIT = 256;                         // the search compares at most this many bytes
constexpr std::int64_t WORD_ADDRESS_LIMIT = 0x7FFFFFFF;   // record addresses are 32-bit words

[[noreturn]] void refuse(const std::string& why) { throw reindex_refusal(why); }

std::vector<std::uint8_t> read_bytes(const table_file& file, std::int64_t at, std::int64_t count,
                                     const char* what) {
  // Tested before the buffer is allocated, so a damaged count ends in a refusal and not in a huge
  // allocation. `what` names the part in the message.
  if (at < 0 || count < 0 || at + count > file.size())
    refuse(std::string("its ") + what + " runs past the end of the file: it is not a whole database");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  file.read_at(at, bytes.data(), bytes.size());
  return bytes;
}

// Meant for a header with at least one of the two flags set; with neither it would still answer
// "words".
std::string exchanged_words(const header_order& order) {
  if (order.bytes && order.words) return "bytes and words";
  return order.bytes ? "bytes" : "words";
}

void check_header(const std::vector<std::uint8_t>& header) {
  header_order order = header_order_of(header.data());
  if (order.nrec_invalid)
    refuse("it is not a database: NREC " + std::to_string(get_int16(header.data() + HDR_NREC)) +
           " lies outside 0 to 255 in either byte order");
  if (order.geometry_invalid)
    refuse("it is not a database: HTLSTRT, HTLEND, HTLTH and SDAREA do not hold together in either word order");
  if (order.bytes || order.words)
    refuse("it was written with another byte order (its " + exchanged_words(order) +
           " are exchanged): convert it with byteflip first");
}

// Splits a block of zero-terminated names, one for each record type from 1 on. The bytes of "A",
// an empty name and "ORDER" give types 1, 2 and 3 those texts. When the block ends early, the
// remaining types keep empty names.
std::vector<std::string> name_block(const std::vector<std::uint8_t>& block, int nrec) {
  std::vector<std::string> names(static_cast<std::size_t>(nrec) + 1);
  std::size_t at = 0;
  for (int r = 1; r <= nrec && at < block.size(); ++r) {
    auto end = std::find(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), 0);
    names[static_cast<std::size_t>(r)].assign(block.begin() + static_cast<std::ptrdiff_t>(at), end);
    // Steps over the terminator. A last name without one puts `at` past the block's size, which
    // ends the loop.
    at = static_cast<std::size_t>(end - block.begin()) + 1;
  }
  return names;
}

// The key of record type r: where the search reads it, and how long it is.
int key_bytes_of(const reindex_layout& l, int r, int key_field, const std::vector<field_entry>& fields,
                 int record_length) {
  const std::string type = l.label(r);
  // Has to come before the lookup below, since `fields` holds entries 0 to NFLD only.
  if (key_field < 1 || key_field > l.h.NFLD)
    refuse(type + " has the key field " + std::to_string(key_field) + ", which does not exist");
  const field_entry& f = fields[static_cast<std::size_t>(key_field)];
  const std::string field = "its key field " + std::to_string(key_field);
  if (f.record_type != r)
    refuse(type + ": " + field + " belongs to record type " + std::to_string(f.record_type));
  if (f.word_offset != REC_KEY)
    refuse(type + ": " + field + " starts at word " + std::to_string(f.word_offset) +
           ", where a search does not look (word 3)");
  int n = field_storage_size(f.type_code, f.length);
  if (n < 1 || n > KEY_LIMIT)
    refuse(type + ": " + field + " is " + std::to_string(n) + " bytes long; a search takes keys of 1 to 256");
  // An odd key length is rounded up to whole words: a key of 5 bytes takes 3 words, so with the
  // key at word 3 the record needs at least 5. Passing this also proves the record length is above
  // zero, which stream_records needs when it divides by it.
  if (REC_KEY - 1 + (n + 1) / 2 > record_length)
    refuse(type + ": " + field + " runs past the end of its records of " + std::to_string(record_length) + " words");
  return n;
}

// Where the allocated records of a keyed type lie; each extent whole in the
// file and apart from the table, which is about to be written.
void place_records(const table_file& file, const reindex_layout& l, keyed_type& t, const record_descriptor& d) {
  const std::string type = l.label(t.record_type);
  if (d.next_record < 1)
    refuse(type + " has the next record number " + std::to_string(d.next_record) + ", below 1");
  t.records = static_cast<std::int64_t>(d.next_record) - 1;
  t.per_extent = d.per_extent;
  // A type without records may have any per_extent, even 0, so it leaves before the checks below;
  // its extent_byte entries stay 0.
  if (t.records == 0) return;
  if (t.per_extent <= 0) refuse(type + " has " + std::to_string(d.per_extent) + " records per extent");
  // Also keeps k below EXTENT_COUNT in the loop that follows, and so inside the extent arrays.
  if (t.records > EXTENT_COUNT * t.per_extent)
    refuse(type + " has " + std::to_string(t.records) + " records allocated, more than its ten extents hold");
  const std::int64_t table_end = l.table_byte + SLOT_SIZE * l.slots;
  // Visits just the extents that hold records. With 100 per extent and 250 records, k runs from 0
  // to 2, and the last extent is checked for records 201 to 250 only.
  for (std::int64_t k = 0; k * t.per_extent < t.records; ++k) {
    const std::int64_t first = k * t.per_extent + 1;
    const std::int64_t count = std::min(t.per_extent, t.records - first + 1);
    const std::string records = "records " + std::to_string(first) + " to " + std::to_string(first + count - 1);
    if (d.extent_start[k] == 0) refuse(type + ": " + records + " lie in extent " + std::to_string(k) + ", which is not allocated");
    if (d.extent_volume[k] != 0)
      refuse(type + ": " + records + " lie on volume " + std::to_string(d.extent_volume[k]) + ", which is not this file");
    // Extent starts are counted in blocks from the base block of the volume. The arithmetic is
    // widened to 64 bits first, so that large block numbers reach the limit check below without
    // overflowing.
    const std::int64_t word = static_cast<std::int64_t>(BLOCK_WORDS) *
                              (static_cast<std::int64_t>(l.h.volumes[0].base_block) + d.extent_start[k]);
    const std::int64_t byte = 2 * word, end = byte + count * t.record_bytes;
    if (word < 0 || end / 2 > WORD_ADDRESS_LIMIT)
      refuse(type + ": " + records + " lie past the words a record address reaches");
    if (end > file.size()) refuse(type + ": " + records + " run past the end of the file");
    // Both ranges exclude their end, so records that stop exactly where the table begins, or begin
    // where it stops, are accepted.
    if (byte < table_end && end > l.table_byte) refuse(type + ": " + records + " lie in the hash table");
    t.extent_byte[k] = byte;
  }
}

}  // namespace

std::int64_t reindex_layout::keyed_records() const {
  std::int64_t sum = 0;
  for (const keyed_type& t : types) sum += t.records;
  return sum;
}

// Finds the first type that starts after `ordinal` and steps back one. A type without records
// shares its first ordinal with the next type and is passed over: with 3, 0 and 5 records the
// types start at 0, 3 and 3, and ordinal 3 yields the third. An ordinal below 0, or a layout
// without types, would step back before the beginning.
const keyed_type& reindex_layout::type_of_ordinal(std::int64_t ordinal) const {
  auto after = std::upper_bound(types.begin(), types.end(), ordinal,
                                [](std::int64_t o, const keyed_type& t) { return o < t.first_ordinal; });
  return *(after - 1);
}

// Falls back to the bare number when the type is out of range or has no name, so it can be used in
// a message before the names are read.
std::string reindex_layout::label(int record_type) const {
  std::string text = "record type " + std::to_string(record_type);
  if (record_type >= 1 && static_cast<std::size_t>(record_type) < record_names.size() &&
      !record_names[static_cast<std::size_t>(record_type)].empty())
    text += " (" + record_names[static_cast<std::size_t>(record_type)] + ")";
  return text;
}

reindex_layout read_reindex_layout(const table_file& file) {
  if (file.size() < HEADER_SIZE)
    refuse("it is not a database: it is shorter than the " + std::to_string(HEADER_SIZE) + " bytes of a header");
  std::vector<std::uint8_t> header = read_bytes(file, 0, HEADER_SIZE, "header");
  check_header(header);

  reindex_layout l;
  read_header(header.data(), l.h);
  const std::int64_t nrec = l.h.NREC, nfld = l.h.NFLD, nlink = l.h.NLINK;
  if (nfld < 0 || nlink < NLINK_NO_TABLE)
    refuse("it is not a database: NFLD " + std::to_string(nfld) + " or NLINK " + std::to_string(nlink) + " is out of range");
  // The header gives the table's start in words; everything here counts in bytes.
  l.table_byte = 2 * static_cast<std::int64_t>(l.h.HTLSTRT);
  l.slots = l.h.HTLTH;

  std::vector<std::uint8_t> tables = read_bytes(file, schema_start(nrec), schema_word_tables_size(nrec), "dictionary");
  std::vector<std::uint8_t> field_bytes =
      read_bytes(file, field_table_position(nrec, nlink), FIELD_ENTRY_SIZE * (nfld + 1), "field table");
  const std::int64_t y = text_area_y(nrec, nfld, nlink);
  // Two 16-bit sizes stand in front of the texts. The first is used to skip the strings, the
  // second is the length of the record-type names that follow them.
  std::vector<std::uint8_t> sizes = read_bytes(file, y, 4, "dictionary texts");
  const std::int64_t strings = get_int16(sizes.data()), names = get_int16(sizes.data() + 2);
  if (strings < 0 || names < 0) refuse("it is not a database: its dictionary texts have a negative size");
  l.record_names = name_block(read_bytes(file, y + 4 + strings, names, "record-type name block"), l.h.NREC);
  const std::int64_t texts_end = y + 4 + strings + names;
  // Rewriting a table that began any earlier would overwrite dictionary bytes.
  if (l.table_byte < texts_end)
    refuse("its hash table starts at byte " + std::to_string(l.table_byte) + ", inside the dictionary, which ends at byte " +
           std::to_string(texts_end));
  if (l.table_byte + SLOT_SIZE * l.slots > file.size())
    refuse("its hash table runs past the end of the file: it is not a whole database");

  std::vector<field_entry> fields(static_cast<std::size_t>(nfld) + 1);
  for (std::int64_t f = 0; f <= nfld; ++f)
    read_field_entry(field_bytes.data() + FIELD_ENTRY_SIZE * f, fields[static_cast<std::size_t>(f)]);
  for (int r = 1; r <= nrec; ++r) {
    // `tables` starts with two runs of nrec + 1 words, key fields and then record lengths, both
    // indexed by record type. With 10 record types, type 3 has its key field at byte 6 and its
    // length at byte 22 + 6 = 28.
    const int key_field = get_int16(tables.data() + 2 * r);
    // Key field 0 marks a type without a key; it gets no entry in `types`, so its records are
    // never read.
    if (key_field == 0) continue;
    const int record_length = get_int16(tables.data() + 2 * (nrec + 1) + 2 * r);
    keyed_type t;
    t.record_type = static_cast<std::int16_t>(r);
    t.key_bytes = key_bytes_of(l, r, key_field, fields, record_length);
    t.record_bytes = 2 * static_cast<std::int64_t>(record_length);
    record_descriptor d{};
    read_descriptor_bytes(read_bytes(file, descriptor_position(r), DESCRIPTOR_SIZE, "descriptor").data(), d);
    place_records(file, l, t, d);
    // Taken before the type is appended, so the sum covers the earlier types only: after types of
    // 100 and 50 records, the next one starts at ordinal 150.
    t.first_ordinal = l.keyed_records();
    l.types.push_back(t);
  }
  return l;
}

}  // namespace kesta
