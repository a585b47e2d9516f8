// Rewriting the numbers of a built file in a foreign order.
#include "build/foreign_order.h"

#include <algorithm>

#include "format/layout.h"

namespace kesta::dbtool {

namespace {

// Turns a finished image from native order into a foreign one by exchanging bytes or 16-bit halves
// in place. database_to_order first copies the header, descriptors, lengths, links and fields
// while they are still readable, then derives from them where the numbers lie in each record.
// Records are exchanged next, then the hash table, header and schema tables. An exchange done
// twice restores the old value, so each number has to be reached exactly once. field_idx_to_order
// does the same for the companion file, whose layout follows from the counts at its start.
struct number_writer {
  std::vector<std::uint8_t>& image;
  byte_order order;

  bool exchanges_bytes() const { return order == byte_order::bytes || order == byte_order::both; }
  bool exchanges_halves() const { return order == byte_order::words || order == byte_order::both; }
  // Exchanges outside the image are skipped silently, not reported.
  bool inside(long at, long size) const {
    return at >= 0 && at + size <= static_cast<long>(image.size());
  }

  // Order `words` leaves an int16 as it is, since it has no halves to exchange.
  void int16_at(long at) const {
    if (!inside(at, 2) || !exchanges_bytes()) return;
    std::swap(image[static_cast<std::size_t>(at)], image[static_cast<std::size_t>(at + 1)]);
  }
  // Bytes 0 1 2 3 become 1 0 3 2 under `bytes`, 2 3 0 1 under `words`, and 3 2 1 0 when both steps
  // run.
  void int32_at(long at) const {
    if (!inside(at, 4)) return;
    std::uint8_t* p = image.data() + at;
    if (exchanges_bytes()) {
      std::swap(p[0], p[1]);
      std::swap(p[2], p[3]);
    }
    if (exchanges_halves()) {
      std::swap(p[0], p[2]);
      std::swap(p[1], p[3]);
    }
  }
  void int16s(long at, long count) const {
    for (long i = 0; i < count; ++i) int16_at(at + 2 * i);
  }
};

// What one record of a type holds besides words 1 and 2.
struct record_number {
  int offset;   // word offset from 1
  bool wide;    // int32, else int16
};

// The result is indexed by record type, with list 0 left empty. Entries naming a type outside 1 to
// nrec are dropped.
std::vector<std::vector<record_number>> record_numbers(const std::vector<field_entry>& fields,
                                                       const std::vector<link_entry>& links,
                                                       int nrec) {
  std::vector<std::vector<record_number>> numbers(static_cast<std::size_t>(nrec) + 1);
  for (std::size_t f = 1; f < fields.size(); ++f) {
    const field_entry& e = fields[f];
    if (e.record_type < 1 || e.record_type > nrec) continue;
    auto& list = numbers[static_cast<std::size_t>(e.record_type)];
    switch (e.type_code) {
      case 1: case 3: case 7: list.push_back({e.word_offset, false}); break;
      case 2: case 4: list.push_back({e.word_offset, true}); break;
      default: break;   // text and bytes are stored as they are
    }
  }
  // Unlike the fields, links start at entry 0, because that entry may hold values too.
  for (std::size_t l = 0; l < links.size(); ++l) {
    const link_entry& e = links[l];
    // Every record of each named type holds the three values, even when both
    // types are one.
    for (auto [type, offset] : {std::pair{e.type_a, e.offset_a}, std::pair{e.type_b, e.offset_b}}) {
      if (type < 1 || type > nrec) continue;
      // An int32 takes two words, so a link at offset 5 gives numbers at words 5, 7 and 9.
      for (int i = 0; i < 3; ++i)
        numbers[static_cast<std::size_t>(type)].push_back({offset + 2 * i, true});
    }
  }
  return numbers;
}

void records_to_order(const number_writer& w, const db_header& h, const record_descriptor& d,
                      int length_words, const std::vector<record_number>& numbers) {
  if (d.per_extent <= 0 || length_words <= 0) return;
  long record_bytes = 2L * length_words;
  for (std::int64_t n = 1; n < d.next_record; ++n) {
    // With 16 records per extent, record 18 gives k = 1 and s = 1: the second record of the second
    // extent.
    std::int64_t k = (n - 1) / d.per_extent, s = (n - 1) % d.per_extent;
    if (k >= EXTENT_COUNT) break;
    // Start 0 means the extent is not allocated. The address below uses volume 0's base block, so
    // extents on other volumes are passed over.
    if (d.extent_start[k] == 0 || d.extent_volume[k] != 0) continue;
    std::int64_t word = static_cast<std::int64_t>(BLOCK_WORDS) *
                            (static_cast<std::int64_t>(h.volumes[0].base_block) + d.extent_start[k]) +
                        s * length_words;
    long at = static_cast<long>(2 * word);
    if (!w.inside(at, record_bytes)) continue;
    // This must be read before word 1 is exchanged: 128 with its bytes swapped would read as
    // negative, and the record would pass for a free one.
    bool in_use = get_int16(w.image.data() + at) > 0;
    w.int16_at(at);
    if (!in_use) {
      w.int32_at(at + 2);   // the next free record
      continue;
    }
    w.int16_at(at + 2);
    for (const record_number& number : numbers) {
      long size = number.wide ? 4 : 2;
      long byte = 2L * (number.offset - 1);
      // A number that would run past the record is skipped, so that the next record is not
      // touched. In a 5-word record, an int32 at offset 5 would end at byte 12 of 10.
      if (number.offset < 1 || byte + size > record_bytes) continue;
      if (number.wide)
        w.int32_at(at + byte);
      else
        w.int16_at(at + byte);
    }
  }
}

}  // namespace

// Names match exactly, case included; anything else gives nullopt for the caller to handle.
std::optional<byte_order> byte_order_from(const std::string& name) {
  if (name == "native") return byte_order::native;
  if (name == "bytes") return byte_order::bytes;
  if (name == "words") return byte_order::words;
  if (name == "both") return byte_order::both;
  return std::nullopt;
}

// The image must be a complete database in native order, because its own counts decide where the
// tables are read.
void database_to_order(std::vector<std::uint8_t>& image, byte_order order) {
  if (order == byte_order::native || image.size() < static_cast<std::size_t>(HEADER_SIZE)) return;
  number_writer w{image, order};
  // Everything the rewrite needs is read before the first number changes.
  db_header h{};
  read_header(image.data(), h);
  int nrec = h.NREC, nfld = h.NFLD, nlink = h.NLINK;
  std::vector<record_descriptor> descriptors(static_cast<std::size_t>(nrec) + 1);
  for (int r = 1; r <= nrec; ++r)
    read_descriptor_bytes(image.data() + descriptor_position(r), descriptors[static_cast<std::size_t>(r)]);
  // The record lengths follow the key-field table, which has nrec + 1 int16 entries; with 3 record
  // types that is 8 bytes further on.
  long lengths_at = schema_start(nrec) + 2 * (nrec + 1);
  std::vector<int> lengths(static_cast<std::size_t>(nrec) + 1);
  for (int r = 0; r <= nrec; ++r) lengths[static_cast<std::size_t>(r)] = get_int16(image.data() + lengths_at + 2 * r);
  // An nlink of -1 means there is no link table: the vector is empty and the loop below does not
  // run.
  std::vector<link_entry> links(static_cast<std::size_t>(std::max(0, nlink + 1)));
  for (int l = 0; l <= nlink; ++l)
    read_link(image.data() + link_table_position(nrec) + LINK_ENTRY_SIZE * l, links[static_cast<std::size_t>(l)]);
  std::vector<field_entry> fields(static_cast<std::size_t>(nfld) + 1);
  for (int f = 0; f <= nfld; ++f)
    read_field_entry(image.data() + field_table_position(nrec, nlink) + FIELD_ENTRY_SIZE * f,
                     fields[static_cast<std::size_t>(f)]);
  // Both positions come from the copied counts, so they stay right after the header is exchanged.
  long x = text_area_x(nrec, nfld, nlink), y = text_area_y(nrec, nfld, nlink);
  auto numbers = record_numbers(fields, links, nrec);

  // Records first: whether one is in use is read from its word 1 as built.
  for (int r = 1; r <= nrec; ++r)
    records_to_order(w, h, descriptors[static_cast<std::size_t>(r)], lengths[static_cast<std::size_t>(r)],
                     numbers[static_cast<std::size_t>(r)]);

  // The hash table: record numbers are numbers; the record type and check
  // byte are two bytes, which stay where they are.
  for (std::int64_t i = 0; i < h.HTLTH; ++i) w.int32_at(2L * slot_address(h.HTLSTRT, i) + SLOT_RECORD);

  w.int16s(HDR_WORD0, 4);
  for (int i = 0; i < 4 + HEADER_VALUE_COUNT; ++i) w.int32_at(HDR_HTLSTRT + 4 * i);
  for (int v = 0; v < VOLUME_COUNT; ++v) w.int32_at(HDR_VOLUMES + VOLUME_ENTRY_SIZE * v + VOL_BASE_BLOCK);
  for (int r = 1; r <= nrec; ++r)
    for (int i = 0; i < DESC_INT32_COUNT; ++i) w.int32_at(descriptor_position(r) + 4 * i);
  // Key-field, record-length and third tables, the link and field tables.
  w.int16s(schema_start(nrec), (x - schema_start(nrec)) / 2);
  // Two int16s stand at x and two at y; the bytes after them are left as they are.
  w.int16_at(x);
  w.int16_at(x + 2);
  w.int16_at(y);
  w.int16_at(y + 2);
}

void field_idx_to_order(std::vector<std::uint8_t>& bytes, byte_order order) {
  if (order == byte_order::native || bytes.size() < 12) return;
  number_writer w{bytes, order};
  // Six header words come first, and words 1 to 3 count the int16 entries that follow. Counts of
  // 2, 3 and 1 give 6 + 6 + 1 = 13 words, so the int32s begin at byte 26.
  long words = 6;
  for (int i = 1; i <= 3; ++i) words += get_int16(bytes.data() + 2 * i);
  words += 1;   // btmapp entry 0
  // Word 4 counts the int32s. It has to be read before the next line exchanges the header words.
  long longs = get_int16(bytes.data() + 8);
  w.int16s(0, words);
  for (long i = 0; i < longs; ++i) w.int32_at(2 * words + 4 * i);
}

}  // namespace kesta::dbtool
