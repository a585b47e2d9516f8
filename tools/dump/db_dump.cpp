// Reading a database file back into its source form.
#include "dump/db_dump.h"

#include <string>

#include <nlohmann/json.hpp>

#include "build/db_source.h"
#include "dump/dump_text.h"
#include "format/layout.h"
#include "format/schema_front.h"

namespace kesta::dbtool {

namespace {

using nlohmann::ordered_json;

// Turns the bytes of a database file into an ordered JSON source. dump_image first runs
// check_front, which fills the header, tests its counts and finds the text area; the section
// builders then compute table positions from those counts and index the file without testing them
// again, so they depend on that order. The string blocks are split with their own bound, because
// the number of strings in them is known only by reading. A file that does not fit is refused
// through source_error.
[[noreturn]] void damaged(const std::string& what) { throw source_error("damaged file: " + what); }

// `end` is one past the last byte wanted: a file of 100 bytes passes with end 100 and is refused
// with end 101.
void need(const std::vector<std::uint8_t>& file, long end, const char* what) {
  if (end > static_cast<long>(file.size()))
    damaged(std::string(what) + " ends at byte " + std::to_string(end) + ", past the file's " +
            std::to_string(file.size()) + " bytes");
}

// Splits a block of zero-terminated strings into exactly `count` entries. A block of 5 bytes
// holding "AB", 0, "C", 0 gives two strings for count 2, and for count 3 is refused as holding 2.
// An empty string still takes its one zero byte, and bytes left after the last wanted string are
// ignored.
std::vector<std::string> strings_of(const std::vector<std::uint8_t>& file, long at, long size,
                                    long count, const char* what) {
  std::vector<std::string> out;
  long end = at + size;
  for (long i = 0; i < count; ++i) {
    long nul = at;
    while (nul < end && file[static_cast<std::size_t>(nul)] != 0) ++nul;
    if (nul >= end)
      damaged(std::string(what) + " holds " + std::to_string(i) + " strings for " +
              std::to_string(count) + " entries");
    out.push_back(text_from_bytes(std::string(file.begin() + at, file.begin() + nul)));
    at = nul + 1;
  }
  return out;
}

// Where the text area lies, once the counts and sizes before it hold.
struct text_area {
  // x is the base for the fixed-width field names and record texts. y is where two 16-bit sizes
  // stand, followed by the field string block and then the record-type name block.
  long x = 0, y = 0;
  std::int16_t strings_size = 0, record_names_size = 0;
};

text_area check_front(const std::vector<std::uint8_t>& file, db_header& h) {
  // The header must be known to be complete before read_header takes its bytes, since the raw
  // pointer passed there carries no length.
  need(file, HEADER_SIZE, "the header");
  read_header(file.data(), h);
  // A text area past 16-bit positions is create's to refuse, with its reason.
  schema_front front = check_schema_front(h);
  switch (front.fault) {
    case schema_fault::nrec_range:
      damaged("NREC " + std::to_string(h.NREC) + " is outside 0 to 255");
    case schema_fault::nfld_negative:
      damaged("NFLD " + std::to_string(h.NFLD) + " is negative");
    case schema_fault::nlink_below:
      damaged("NLINK " + std::to_string(h.NLINK) + " is below -1");
    case schema_fault::none:
    case schema_fault::text_area_far:
      break;
  }
  text_area t;
  t.x = front.x;
  t.y = front.y;
  need(file, t.y + 4, "the text area");
  t.strings_size = get_int16(file.data() + t.y);
  t.record_names_size = get_int16(file.data() + t.y + 2);
  // Negative sizes are refused before the sum below, because they would pull the computed end
  // backwards and let a block that does not fit pass.
  if (t.strings_size < 0 || t.record_names_size < 0) damaged("a string block has a negative size");
  need(file, t.y + 4 + t.strings_size + t.record_names_size, "the string blocks");
  return t;
}

ordered_json dump_header(const std::vector<std::uint8_t>& file, const db_header& h) {
  ordered_json header;
  header["word0"] = h.word0;
  header["values"] = ordered_json::array();
  for (auto v : h.header_values) header["values"].push_back(v);
  header["hash_slots"] = h.HTLTH;
  header["htlstrt"] = h.HTLSTRT;
  header["sdarea"] = h.SDAREA;
  if (h.NLINK == NLINK_NO_TABLE) header["nlink"] = NLINK_NO_TABLE;
  const std::uint8_t* third = file.data() + schema_start(h.NREC) + 4 * (h.NREC + 1);
  if (!all_zero(third, 2 * static_cast<std::size_t>(h.NREC + 2))) {
    header["third_table"] = ordered_json::array();
    for (int i = 0; i < h.NREC + 2; ++i) header["third_table"].push_back(get_int16(third + 2 * i));
  }
  const std::uint8_t* link0 = file.data() + link_table_position(h.NREC);
  if (h.NLINK >= 0 && !all_zero(link0, LINK_ENTRY_SIZE)) {
    link_entry e{};
    read_link(link0, e);
    ordered_json entry;
    entry["type_a"] = e.type_a;
    entry["word2"] = e.word2;
    entry["word4"] = e.word4;
    entry["type_b"] = e.type_b;
    entry["offset_a"] = e.offset_a;
    entry["offset_b"] = e.offset_b;
    header["link0"] = std::move(entry);
  }
  return header;
}

ordered_json dump_volumes(const std::vector<std::uint8_t>& file, const db_header& h) {
  ordered_json volumes = ordered_json::array();
  for (int v = 0; v < VOLUME_COUNT; ++v) {
    const std::uint8_t* at = file.data() + HDR_VOLUMES + VOLUME_ENTRY_SIZE * v;
    if (all_zero(at, VOLUME_ENTRY_SIZE)) continue;
    const volume_entry& e = h.volumes[v];
    ordered_json vol;
    vol["number"] = v;
    vol["base_block"] = e.base_block;
    if (!all_zero(e.lead, VOL_LEAD_SIZE)) vol["lead_hex"] = hex_digits(e.lead, VOL_LEAD_SIZE);
    if (!all_zero(e.tail, VOL_TAIL_SIZE)) vol["tail_hex"] = hex_digits(e.tail, VOL_TAIL_SIZE);
    volumes.push_back(std::move(vol));
  }
  return volumes;
}

ordered_json dump_record_types(const std::vector<std::uint8_t>& file, const db_header& h,
                               const text_area& t) {
  const std::uint8_t* keys = file.data() + schema_start(h.NREC);
  const std::uint8_t* lengths = keys + 2 * (h.NREC + 1);
  std::vector<std::string> record_names =
      strings_of(file, t.y + 4 + t.strings_size, t.record_names_size, h.NREC, "the record-type name block");
  ordered_json types = ordered_json::array();
  for (int r = 1; r <= h.NREC; ++r) {
    record_descriptor d{};
    read_descriptor_bytes(file.data() + descriptor_position(r), d);
    ordered_json type;
    type["number"] = r;
    type["name"] = record_names[static_cast<std::size_t>(r - 1)];
    type["text"] = padded_text(
        file.data() + record_texts_position(t.x, h.NFLD) + RECORD_TEXT_WIDTH * (r - 1), RECORD_TEXT_WIDTH);
    type["key_field"] = get_int16(keys + 2 * r);
    type["record_length"] = get_int16(lengths + 2 * r);
    type["per_extent"] = d.per_extent;
    type["next_record"] = d.next_record;
    type["free_head"] = d.free_head;
    type["word4"] = d.word4;
    int used = 0;
    for (int k = 0; k < EXTENT_COUNT; ++k)
      if (d.extent_start[k] != 0 || d.extent_volume[k] != 0) used = k + 1;
    type["extents"] = ordered_json::array();
    for (int k = 0; k < used; ++k)
      type["extents"].push_back({{"start_block", d.extent_start[k]}, {"volume", d.extent_volume[k]}});
    types.push_back(std::move(type));
  }
  return types;
}

ordered_json dump_fields(const std::vector<std::uint8_t>& file, const db_header& h, const text_area& t) {
  std::vector<std::string> field_strings =
      strings_of(file, t.y + 4, t.strings_size, h.NFLD, "the field string block");
  const std::uint8_t* fields = file.data() + field_table_position(h.NREC, h.NLINK);
  ordered_json out = ordered_json::array();
  for (int f = 1; f <= h.NFLD; ++f) {
    field_entry e{};
    read_field_entry(fields + FIELD_ENTRY_SIZE * f, e);
    ordered_json field;
    field["number"] = f;
    field["name"] = padded_text(
        file.data() + field_names_position(t.x) + FIELD_NAME_WIDTH * (f - 1), FIELD_NAME_WIDTH);
    field["string"] = field_strings[static_cast<std::size_t>(f - 1)];
    field["record_type"] = e.record_type;
    field["type"] = e.type_code;
    field["length"] = e.length;
    field["offset"] = e.word_offset;
    if (e.word8 != 0) field["word8"] = e.word8;
    if (e.word10 != 0) field["word10"] = e.word10;
    out.push_back(std::move(field));
  }
  return out;
}

ordered_json dump_links(const std::vector<std::uint8_t>& file, const db_header& h) {
  const std::uint8_t* links = file.data() + link_table_position(h.NREC);
  ordered_json out = ordered_json::array();
  for (int l = 1; l <= h.NLINK; ++l) {
    link_entry e{};
    read_link(links + LINK_ENTRY_SIZE * l, e);
    ordered_json link;
    link["number"] = l;
    link["type_a"] = e.type_a;
    link["type_b"] = e.type_b;
    link["offset_a"] = e.offset_a;
    link["offset_b"] = e.offset_b;
    if (e.word2 != 0) link["word2"] = e.word2;
    if (e.word4 != 0) link["word4"] = e.word4;
    out.push_back(std::move(link));
  }
  return out;
}

}  // namespace

ordered_json dump_image(const std::vector<std::uint8_t>& file) {
  db_header h{};
  text_area t = check_front(file, h);
  // Room for the five members first: a member added to a full object copies
  // those before it and frees the old ones, and freeing a tree takes memory
  // in a destructor, where running out ends the program instead of being
  // reported.
  ordered_json out = ordered_json::object();
  out.get_ref<ordered_json::object_t&>().reserve(5);
  out["header"] = dump_header(file, h);
  out["volumes"] = dump_volumes(file, h);
  out["record_types"] = dump_record_types(file, h, t);
  out["fields"] = dump_fields(file, h, t);
  out["links"] = dump_links(file, h);
  return out;
}

}  // namespace kesta::dbtool
