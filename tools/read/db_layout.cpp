// Reading the layout of a file that may be damaged in any way.
#include "read/db_layout.h"

#include "build/db_source.h"
#include "format/header_order.h"
#include "format/schema_front.h"

namespace kesta::dbtool {

namespace {

problem at_byte(const char* kind, std::int64_t offset, std::string message) {
  problem p;
  p.kind = kind;
  p.offset = offset;
  p.message = std::move(message);
  return p;
}

// Called only when at least one flag is set, so the last return stands for `words` alone.
std::string order_words(const header_order& order) {
  if (order.bytes && order.words) return "both the bytes of every word and the halves of every 32-bit value";
  if (order.bytes) return "the bytes of every word";
  return "the halves of every 32-bit value";
}

// Header geometry, one problem per broken rule.
bool check_geometry(const db_header& h, const problem_sink& report) {
  // A valid set, in words: HTLSTRT 1000 with 101 slots of 3 words gives HTLEND 1303, and SDAREA
  // may then be 1304 to 1815.
  std::int64_t start = h.HTLSTRT, end = h.HTLEND, slots = h.HTLTH, data = h.SDAREA;
  bool ok = true;
  auto broken = [&](std::int64_t offset, std::string message) {
    report(at_byte("hash-geometry", offset, std::move(message)));
    ok = false;
  };
  if (start <= 0) broken(HDR_HTLSTRT, "HTLSTRT " + std::to_string(start) + " is not positive");
  // The slot count is compared only when the end lies past the start; otherwise one wrong HTLEND
  // would be reported twice.
  if (end <= start)
    broken(HDR_HTLEND, "HTLEND " + std::to_string(end) + " does not lie past HTLSTRT " + std::to_string(start));
  else if (end - start != 3 * slots)
    broken(HDR_HTLTH, "HTLTH " + std::to_string(slots) + " slots do not fill the " +
                          std::to_string(end - start) + " words from HTLSTRT to HTLEND");
  if (data - end < 1 || data - end > 512)
    broken(HDR_SDAREA, "SDAREA " + std::to_string(data) + " lies " + std::to_string(data - end) +
                           " words past HTLEND; it must lie 1 to 512 words past it");
  return ok;
}

// NUL-terminated strings of a block, `count` of them; false when fewer fit.
bool split_strings(const std::uint8_t* at, std::int64_t size, std::int64_t count,
                   std::vector<std::string>& out) {
  out.assign(static_cast<std::size_t>(count) + 1, std::string());
  std::int64_t i = 0;
  for (std::int64_t n = 1; n <= count; ++n) {
    std::int64_t start = i;
    while (i < size && at[i] != 0) ++i;
    // A string without its NUL is not stored, while those before it stay in `out` for the caller
    // to keep or drop. The bytes "AB", NUL, NUL, "C", NUL give "AB", "" and "C" for a count of 3,
    // and false for a count of 4.
    if (i >= size) return false;
    out[static_cast<std::size_t>(n)].assign(reinterpret_cast<const char*>(at + start),
                                            static_cast<std::size_t>(i - start));
    ++i;
  }
  return true;
}

// Bytes the loader needs for the trimmed fixed-width texts: length + 1 each.
std::int64_t trimmed_texts_size(const std::vector<std::string>& texts) {
  std::int64_t size = 0;
  // An empty text takes no bytes, not even a NUL: "QTY", "" and "NAME" need 4 + 0 + 5 = 9.
  for (std::size_t i = 1; i < texts.size(); ++i)
    if (!texts[i].empty()) size += static_cast<std::int64_t>(texts[i].size()) + 1;
  return size;
}

// The header: its order, geometry and counts, and where the text areas lie.
// False when nothing past it can be read.
bool read_front(db_file& file, db_layout& l, const problem_sink& report) {
  std::uint8_t header[HEADER_SIZE];
  if (file.read_at(0, header, HEADER_SIZE) < HEADER_SIZE) {
    if (file.failed()) return false;   // a read error, not a short file: the caller says which
    report(at_byte("header-short", 0,
                   "the file holds " + std::to_string(file.size()) + " bytes, fewer than the " +
                       std::to_string(HEADER_SIZE) + " of a database header"));
    return false;
  }
  header_order order = header_order_of(header);
  if (order.nrec_invalid) {
    report(at_byte("nrec-range", HDR_NREC,
                   "NREC " + std::to_string(get_int16(header + HDR_NREC)) +
                       " lies outside 0 to 255 in either byte order: this is not a database header"));
    return false;
  }
  if (order.bytes || order.words) {
    // Tells this case apart for callers, because the level stays NOTHING here just as it does for
    // a file with no usable header.
    l.foreign = true;
    report(at_byte("foreign-order", order.bytes ? HDR_NREC : HDR_HTLSTRT,
                   "the file was written with another byte order (" + order_words(order) +
                       " are exchanged); convert it with byteflip before using it"));
    return false;
  }
  read_header(header, l.h);
  // Broken geometry is kept as a flag and does not stop the reading; the later test of the texts
  // against HTLSTRT asks the flag first.
  l.geometry_ok = check_geometry(l.h, report);
  // NREC is in range here: header_order_of has seen to it.
  schema_front front = check_schema_front(l.h);
  // An NLINK of -1 passes: NLINK is the last index of the link table, not a count, so -1 is a
  // table without entries.
  if (front.fault == schema_fault::nfld_negative || front.fault == schema_fault::nlink_below) {
    bool nfld = front.fault == schema_fault::nfld_negative;
    report(at_byte("count-range", nfld ? HDR_NFLD : HDR_NLINK,
                   nfld ? "NFLD " + std::to_string(l.h.NFLD) + " is negative"
                        : "NLINK " + std::to_string(l.h.NLINK) + " is below -1"));
    return false;
  }
  l.x = front.x;
  l.y = front.y;
  if (front.fault == schema_fault::text_area_far) {
    report(at_byte("schema-too-large", HDR_NFLD,
                   "the text area would start at byte " + std::to_string(l.x) +
                       ", past the 32767 that 16-bit positions reach"));
    return false;
  }
  // The 4 bytes at y are the sizes of the two string blocks, the furthest bytes that read_tables
  // touches. This test is what lets it index the front of the file without bounds checks of its
  // own.
  if (l.y + 4 > file.size()) {
    report(at_byte("schema-past-end", file.size(),
                   "the descriptors, schema tables and fixed texts end at byte " +
                       std::to_string(l.y + 4) + ", past the end of the file"));
    return false;
  }
  return true;
}

// Descriptors, schema tables and the fixed-width texts, from the bytes up to
// the string blocks.
void read_tables(const std::uint8_t* f, db_layout& l) {
  int nrec = l.h.NREC, nfld = l.h.NFLD, nlink = l.h.NLINK;
  l.descriptors.resize(static_cast<std::size_t>(nrec) + 1);
  for (int r = 1; r <= nrec; ++r) read_descriptor_bytes(f + descriptor_position(r), l.descriptors[r]);
  const std::uint8_t* tables = f + schema_start(nrec);
  for (int r = 0; r <= nrec; ++r) {
    l.key_field.push_back(get_int16(tables + 2 * r));
    // The key fields and the lengths are two arrays of NREC + 1 words, one behind the other. With
    // 3 record types the lengths start at byte 8 of the tables, and that of type 2 is at 8 + 4 =
    // 12.
    l.record_length.push_back(get_int16(tables + 2 * (nrec + 1) + 2 * r));
  }
  l.links.resize(static_cast<std::size_t>(nlink + 1));
  for (int i = 0; i <= nlink; ++i)
    read_link(f + link_table_position(nrec) + LINK_ENTRY_SIZE * i, l.links[static_cast<std::size_t>(i)]);
  l.fields.resize(static_cast<std::size_t>(nfld) + 1);
  l.field_names.resize(l.fields.size());
  for (int i = 0; i <= nfld; ++i) read_field_entry(f + field_table_position(nrec, nlink) + FIELD_ENTRY_SIZE * i, l.fields[i]);
  // Unlike the field table, the names have no entry 0 in the file, hence i - 1.
  for (int i = 1; i <= nfld; ++i)
    l.field_names[i] = trimmed_text(f + field_names_position(l.x) + FIELD_NAME_WIDTH * (i - 1), FIELD_NAME_WIDTH);
  l.record_texts.resize(static_cast<std::size_t>(nrec) + 1);
  for (int r = 1; r <= nrec; ++r)
    l.record_texts[r] = trimmed_text(f + record_texts_position(l.x, nfld) + RECORD_TEXT_WIDTH * (r - 1), RECORD_TEXT_WIDTH);
  // Given its full size already, so that indexing by record type stays valid when the name block
  // cannot be read.
  l.record_names.assign(static_cast<std::size_t>(nrec) + 1, std::string());

  l.names_size = get_int16(f + l.x);
  l.record_texts_size = get_int16(f + l.x + 2);
  l.strings_size = get_int16(f + l.y);
  l.record_names_size = get_int16(f + l.y + 2);
}

// The sizes the text area gives against what its texts need.
void check_text_sizes(const db_layout& l, const problem_sink& report) {
  // A size larger than needed is accepted, and only one too small is a fault. The need is at least
  // 0, so a negative size is reported too.
  if (trimmed_texts_size(l.field_names) > l.names_size)
    report(at_byte("names-size", l.x,
                   "the field names need " + std::to_string(trimmed_texts_size(l.field_names)) +
                       " bytes, the file gives " + std::to_string(l.names_size)));
  if (trimmed_texts_size(l.record_texts) > l.record_texts_size)
    report(at_byte("names-size", l.x + 2,
                   "the record-type texts need " + std::to_string(trimmed_texts_size(l.record_texts)) +
                       " bytes, the file gives " + std::to_string(l.record_texts_size)));
}

// The field string block and the record-type name block; false when their
// sizes cannot be read past.
bool read_string_blocks(db_file& file, db_layout& l, const problem_sink& report) {
  int nrec = l.h.NREC, nfld = l.h.NFLD;
  // A negative size would move the end of the texts backwards and could turn into a huge buffer
  // length when cast to size_t.
  if (l.strings_size < 0 || l.record_names_size < 0) {
    bool first = l.strings_size < 0;
    report(at_byte("string-blocks", first ? l.y : l.y + 2,
                   std::string(first ? "the field string block" : "the record-type name block") +
                       " has the negative size " + std::to_string(first ? l.strings_size : l.record_names_size)));
    return false;
  }
  l.texts_end = l.y + 4 + l.strings_size + l.record_names_size;
  if (l.texts_end > file.size()) {
    report(at_byte("string-blocks", l.y,
                   "the string blocks end at byte " + std::to_string(l.texts_end) +
                       ", past the end of the file"));
    return false;
  }
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(l.strings_size + l.record_names_size));
  file.read_at(l.y + 4, blocks.data(), blocks.size());
  // The field strings are split only to see that enough of them are there; the layout does not
  // keep them.
  std::vector<std::string> strings;
  if (!split_strings(blocks.data(), l.strings_size, nfld, strings))
    report(at_byte("string-blocks", l.y + 4,
                   "the field string block of " + std::to_string(l.strings_size) +
                       " bytes holds fewer than the " + std::to_string(nfld) + " strings of the fields"));
  if (!split_strings(blocks.data() + l.strings_size, l.record_names_size, nrec, l.record_names)) {
    report(at_byte("string-blocks", l.y + 4 + l.strings_size,
                   "the record-type name block of " + std::to_string(l.record_names_size) +
                       " bytes holds fewer than the " + std::to_string(nrec) + " names of the record types"));
    // split_strings may have filled part of the list; it is emptied again so that no half-read
    // list serves for labels.
    l.record_names.assign(static_cast<std::size_t>(nrec) + 1, std::string());
  }
  // HTLSTRT counts 16-bit words and is doubled to a byte offset: 1000 is byte 2000, and texts
  // ending at 2000 still fit. With broken geometry the number proves nothing, so it is not
  // compared.
  if (l.geometry_ok && l.texts_end > 2 * static_cast<std::int64_t>(l.h.HTLSTRT))
    report(at_byte("texts-into-hash", 2 * static_cast<std::int64_t>(l.h.HTLSTRT),
                   "the texts end at byte " + std::to_string(l.texts_end) +
                       ", inside the hash table that starts at byte " + std::to_string(2 * static_cast<std::int64_t>(l.h.HTLSTRT))));
  // Missing strings and an overlap with the hash table are reported but still end here with true,
  // as the block sizes themselves could be used.
  return true;
}

}  // namespace

// Trimmed first and cut second, so a blank before an inner NUL stays: "AB ", NUL, "C" gives "AB "
// with its blank. All `width` bytes must be readable; a text of blanks and NULs gives an empty
// string.
std::string trimmed_text(const std::uint8_t* at, std::size_t width) {
  std::size_t end = width;
  while (end > 0 && (at[end - 1] == ' ' || at[end - 1] == 0)) --end;
  std::size_t nul = 0;
  while (nul < end && at[nul] != 0) ++nul;
  return std::string(reinterpret_cast<const char*>(at), nul);
}

db_layout read_layout(db_file& file, const problem_sink& report) {
  db_layout l;
  // On false the level is still NOTHING and the tables are empty, even though header fields may
  // already be set.
  if (!read_front(file, l, report)) return l;
  // Everything up to the string blocks is below 64 KiB: read it whole.
  std::vector<std::uint8_t> front(static_cast<std::size_t>(l.y + 4));
  file.read_at(0, front.data(), front.size());
  read_tables(front.data(), l);
  // Raised as soon as the tables stand, so a fault in the string blocks still leaves them usable.
  l.level = db_layout::TABLES;
  check_text_sizes(l, report);
  if (!read_string_blocks(file, l, report)) return l;
  l.level = db_layout::TEXTS;
  return l;
}

std::string record_type_label(const db_layout& layout, int record_type) {
  std::string label = "record type " + std::to_string(record_type);
  // The list is empty when reading stopped early, and the number may itself come from damaged
  // data, so both bounds are tested. A number outside them gets the label without a name.
  if (record_type >= 1 && static_cast<std::size_t>(record_type) < layout.record_names.size() &&
      !layout.record_names[static_cast<std::size_t>(record_type)].empty())
    label += " (" + text_from_bytes(layout.record_names[static_cast<std::size_t>(record_type)]) + ")";
  return label;
}

std::string field_label(const db_layout& layout, int field) {
  std::string label = "field " + std::to_string(field);
  // Entry 0 is excluded because it names no field; a field whose name is blank also keeps the bare
  // number.
  if (field >= 1 && static_cast<std::size_t>(field) < layout.field_names.size() &&
      !layout.field_names[static_cast<std::size_t>(field)].empty())
    label += " (" + text_from_bytes(layout.field_names[static_cast<std::size_t>(field)]) + ")";
  return label;
}

}  // namespace kesta::dbtool
