// Laying out a database file from its source.
#include "build/db_image.h"

#include <algorithm>
#include <string>

namespace kesta::dbtool {

namespace {

constexpr int UPASSWD_RECORD_SIZE = 51;

// Trimmed length of a stored fixed-width text, as the loader computes it.
std::size_t trimmed_length(const std::string& text) {
  // Trailing blanks and NULs are dropped, then the text is cut at its first NUL. "AB", a NUL, "CD"
  // and a blank give end 5 and nul 2, so the length is 2. Without a NUL, find returns npos, the
  // largest value, and end wins.
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  std::size_t nul = text.find('\0');
  return std::min(end, nul);
}

// Each text counts its trimmed length plus one byte for a terminator; a blank text counts nothing.
// "AB  " and "    " together give 3. The sum is a long long so that it can pass 32767 and be
// refused by int16_size instead of wrapping.
long long fixed_texts_size(const std::vector<std::string>& texts) {
  long long size = 0;
  for (const auto& t : texts) {
    std::size_t length = trimmed_length(t);
    if (length > 0) size += static_cast<long long>(length) + 1;
  }
  return size;
}

// Narrows a size to the 16-bit word that the file stores, throwing instead of truncating; what
// names the offending block in the message.
std::int16_t int16_size(long long size, const char* what) {
  if (size > 32767)
    throw source_error(std::string(what) + " take " + std::to_string(size) +
                       " bytes; the layout holds at most 32767");
  return static_cast<std::int16_t>(size);
}

// Pads with blanks up to width. The copy runs for the whole text, so text must be no longer than
// width and the buffer must already reach at + width.
void put_text(std::vector<std::uint8_t>& bytes, long at, const std::string& text,
              std::size_t width) {
  std::fill(bytes.begin() + at, bytes.begin() + at + static_cast<long>(width), ' ');
  std::copy(text.begin(), text.end(), bytes.begin() + at);
}

// Positions worked out by lay_out. x, y and end_of_texts are byte positions, while htlstrt, htlend
// and sdarea count 16-bit words; file_size and length are bytes again.
struct geometry {
  long x, y, end_of_texts;
  std::int32_t htlstrt, htlend, sdarea;
  long long file_size;       // of the layout
  long long length;          // of the file: the layout's, or header.file_length when longer
  std::vector<record_descriptor> descriptors;   // index r - 1
};

// Computes every position from the front of the file to its end without writing anything: tables,
// texts, hash table, data area, then extents. Each part starts from where the one before it ended,
// so the steps cannot be reordered. size_limit false skips only the final 1 GiB check; all the
// others still throw.
geometry lay_out(const db_source& s, long long strings_size, long long record_names_size, bool size_limit = true) {
  geometry g{};
  long nrec = static_cast<long>(s.record_types.size());
  long nfld = static_cast<long>(s.fields.size());
  long nlink = nlink_of(s);
  g.x = text_area_x(nrec, nfld, nlink);
  if (g.x >= POSITION_LIMIT)
    throw source_error("the schema is too large: its text area would start at byte " +
                       std::to_string(g.x) + ", past 32767");
  g.y = text_area_y(nrec, nfld, nlink);
  g.end_of_texts = g.y + 4 + static_cast<long>(strings_size + record_names_size);

  // Rounds up to a whole word: texts ending at byte 1001 give word 501, which is byte 1002.
  long first_free_word = (g.end_of_texts + 1) / 2;
  long long htlstrt = s.htlstrt ? *s.htlstrt : first_free_word;
  if (htlstrt < first_free_word)
    throw source_error("header.htlstrt: word " + std::to_string(htlstrt) +
                       " lies inside the texts, which end before word " +
                       std::to_string(first_free_word));
  // A hash slot takes three words, so 100 slots starting at word 501 end before word 801.
  long long htlend = htlstrt + 3LL * s.hash_slots;
  // Unless the source sets it, the data area starts at the first block boundary past htlend. The
  // added 1 keeps a gap of at least one word even when htlend is itself on a boundary.
  long long sdarea = s.sdarea ? *s.sdarea : (htlend + 1 + BLOCK_WORDS - 1) / BLOCK_WORDS * BLOCK_WORDS;
  if (sdarea - htlend < 1 || sdarea - htlend > 512)
    throw source_error("header.sdarea: word " + std::to_string(sdarea) +
                       " must lie 1 to 512 words past the hash table end, word " +
                       std::to_string(htlend));
  // Checked before the casts below. htlstrt and htlend are smaller than sdarea, so this one test
  // covers all three.
  if (sdarea > 0x7FFFFFFFLL) throw source_error("header.hash_slots: the hash table is too large");
  g.htlstrt = static_cast<std::int32_t>(htlstrt);
  g.htlend = static_cast<std::int32_t>(htlend);
  g.sdarea = static_cast<std::int32_t>(sdarea);

  long long file_words = sdarea;
  // Automatic extents are handed out from the first whole block at or after sdarea, one after
  // another across all record types.
  long long next_block = (sdarea + BLOCK_WORDS - 1) / BLOCK_WORDS;
  long long base0 = s.volumes[0].base_block;
  for (std::size_t t = 0; t < s.record_types.size(); ++t) {
    const record_type_source& r = s.record_types[t];
    std::string item = "record type " + std::to_string(t + 1);
    record_descriptor d{};
    d.next_record = r.next_record;
    d.word4 = r.word4;
    d.per_extent = r.per_extent;
    d.free_head = r.free_head;
    long long extent_words = static_cast<long long>(r.per_extent) * r.record_length;
    long long extent_blocks = (extent_words + BLOCK_WORDS - 1) / BLOCK_WORDS;
    for (int k = 0; k < r.auto_extents; ++k) {
      // Extent starts are stored relative to volume 0's base block. Zero marks an unused slot, as
      // the loop further down relies on, so the first usable start is 1.
      long long start = next_block - base0;
      if (start < 1 || start > 0x7FFFFFFFLL)
        throw source_error(item + ": volume 0's base block leaves no place for its extents");
      d.extent_start[k] = static_cast<std::int32_t>(start);
      // Advances by whole blocks, so the next extent begins on a block boundary even when this one
      // leaves its last block partly empty.
      next_block += extent_blocks;
    }
    for (std::size_t k = 0; k < r.extents.size(); ++k) {
      d.extent_start[k] = r.extents[k].start_block;
      d.extent_volume[k] = r.extents[k].volume;
    }
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      // Only extents on volume 0 lie in this file; those on other volumes neither lengthen it nor
      // are checked against sdarea.
      if (d.extent_start[k] == 0 || d.extent_volume[k] != 0) continue;
      long long first = BLOCK_WORDS * (base0 + d.extent_start[k]);
      if (first < sdarea)
        throw source_error(item + ": extent " + std::to_string(k) + " at block " +
                           std::to_string(d.extent_start[k]) + " lies before the data area");
      // The file ends with the last word of its furthest extent, not with that extent's last
      // block. An extent of 10 records of 30 words adds 300 words past its start.
      file_words = std::max(file_words, first + extent_words);
    }
    g.descriptors.push_back(d);
  }
  g.file_size = 2 * file_words;
  // A longer file_length extends the file; a shorter one leaves length at the layout's size, and
  // the cut is made elsewhere.
  g.length = std::max<long long>(g.file_size, s.file_length.value_or(0));
  if (s.file_length && *s.file_length < g.end_of_texts)
    throw source_error("header.file_length: " + std::to_string(*s.file_length) +
                       " bytes would cut the texts, which end at byte " + std::to_string(g.end_of_texts));
  if (size_limit && g.length > FILE_SIZE_LIMIT)
    throw source_error("the file would take " + std::to_string(g.length) + " bytes; the builder stops at 1 GiB");
  return g;
}

// The sizes of the text blocks, each checked against the layout.
struct text_sizes {
  // The long long sums feed lay_out; the 16-bit copies are what the file stores.
  long long strings = 0, record_names = 0;
  std::int16_t names16 = 0, texts16 = 0, strings16 = 0, record_names16 = 0;
};

text_sizes sizes_of(const db_source& s) {
  std::vector<std::string> names, texts;
  text_sizes t;
  for (const auto& f : s.fields) {
    names.push_back(f.name);
    // Strings and record-type names are stored at their own length plus a terminator, so unlike
    // the fixed-width texts they are counted untrimmed.
    t.strings += static_cast<long long>(f.string.size()) + 1;
  }
  for (const auto& r : s.record_types) {
    texts.push_back(r.text);
    t.record_names += static_cast<long long>(r.name.size()) + 1;
  }
  t.names16 = int16_size(fixed_texts_size(names), "the field names");
  t.texts16 = int16_size(fixed_texts_size(texts), "the record-type texts");
  t.strings16 = int16_size(t.strings, "the field strings");
  t.record_names16 = int16_size(t.record_names, "the record-type names");
  return t;
}

}  // namespace

// Runs the same sizing and layout as a real build, only for the source_error they throw; no image
// is allocated.
void check_image(const db_source& s, bool size_limit) {
  text_sizes t = sizes_of(s);
  (void)lay_out(s, t.strings, t.record_names, size_limit);
}

std::int64_t laid_out_size(const db_source& s) {
  text_sizes t = sizes_of(s);
  return lay_out(s, t.strings, t.record_names, false).file_size;
}

void cut_to_length(std::vector<std::uint8_t>& image, const db_source& s) {
  // A file_length equal to or longer than the image needs no cut. The comparison is unsigned, so
  // file_length must not be negative.
  if (!s.file_length || static_cast<std::uint64_t>(*s.file_length) >= image.size()) return;
  auto length = static_cast<std::size_t>(*s.file_length);
  for (std::size_t at = length; at < image.size(); ++at)
    if (image[at] != 0)
      throw source_error("header.file_length: " + std::to_string(length) +
                         " bytes would cut what the source writes at byte " + std::to_string(at));
  image.resize(length);
}

// Builds the bytes up to the end of the texts and reports in zeros how many zero bytes follow
// them. With texts ending at byte 1000 and a layout of 5000 bytes, the head is 1000 and zeros is
// 4000; a file_length of 3000 makes zeros 2000.
std::vector<std::uint8_t> build_image_head(const db_source& s, std::uint64_t& zeros) {
  text_sizes t = sizes_of(s);
  std::int16_t names_size = t.names16, texts_size = t.texts16;
  std::int16_t strings16 = t.strings16, record_names16 = t.record_names16;
  geometry g = lay_out(s, t.strings, t.record_names);

  // Everything past the texts (the hash table, the extents) is zeros: it is
  // not held, only counted.
  // A shorter file_length only cuts zeros here: nothing but zeros follows.
  long long length = s.file_length.value_or(g.file_size);
  // lay_out has already refused a file_length that ends before the texts, so the head holds them
  // whole and the writes below stay inside it.
  auto head = static_cast<std::size_t>(std::min<long long>(g.end_of_texts, length));
  zeros = static_cast<std::uint64_t>(std::max<long long>(length, g.end_of_texts)) - head;
  std::vector<std::uint8_t> bytes(head, 0);
  auto nrec = static_cast<std::int16_t>(s.record_types.size());
  auto nfld = static_cast<std::int16_t>(s.fields.size());
  std::int16_t nlink = nlink_of(s);

  db_header h{};
  h.word0 = s.word0;
  h.NREC = nrec;
  h.NFLD = nfld;
  h.NLINK = nlink;
  h.HTLSTRT = g.htlstrt;
  h.HTLEND = g.htlend;
  h.HTLTH = s.hash_slots;
  h.SDAREA = g.sdarea;
  std::copy(std::begin(s.header_values), std::end(s.header_values), h.header_values);
  std::copy(std::begin(s.volumes), std::end(s.volumes), h.volumes);
  write_header(bytes.data(), h);
  for (int r = 1; r <= nrec; ++r)
    write_descriptor_bytes(bytes.data() + descriptor_position(r), g.descriptors[r - 1]);

  // From here at steps through the tables in file order. Each advance must match the size of the
  // table just written, or all later tables shift.
  std::uint8_t* at = bytes.data() + schema_start(nrec);
  for (int r = 1; r <= nrec; ++r) put_int16(at + 2 * r, s.record_types[r - 1].key_field);
  // The tables are indexed from 1, so each has an entry 0 that stays zero, hence nrec + 1 words.
  // The third table is filled from entry 0 and takes nrec + 2.
  at += 2 * (nrec + 1);
  for (int r = 1; r <= nrec; ++r) put_int16(at + 2 * r, s.record_types[r - 1].record_length);
  at += 2 * (nrec + 1);
  for (std::size_t i = 0; i < s.third_table.size(); ++i) put_int16(at + 2 * i, s.third_table[i]);
  at += 2 * (nrec + 2);
  // Link entry 0 comes from the source and is written even when there are no further links. An
  // nlink of -1 means no link table at all: nothing is written and at advances by 0.
  if (nlink >= 0) write_link(at, s.link0);
  for (int l = 1; l <= nlink; ++l) write_link(at + LINK_ENTRY_SIZE * l, s.links[l - 1].entry);
  at += LINK_ENTRY_SIZE * (nlink + 1);
  for (int f = 1; f <= nfld; ++f) {
    const field_source& src = s.fields[f - 1];
    field_entry e{src.record_type, src.offset, src.length, src.type_code, src.word8, src.word10};
    write_field_entry(at + FIELD_ENTRY_SIZE * f, e);
  }

  // These counts are of trimmed texts plus terminators, although the texts after them are stored
  // padded to full width.
  put_int16(bytes.data() + g.x, names_size);
  put_int16(bytes.data() + g.x + 2, texts_size);
  for (int f = 1; f <= nfld; ++f)
    put_text(bytes, field_names_position(g.x) + FIELD_NAME_WIDTH * (f - 1), s.fields[f - 1].name,
             FIELD_NAME_WIDTH);
  for (int r = 1; r <= nrec; ++r)
    put_text(bytes, record_texts_position(g.x, nfld) + RECORD_TEXT_WIDTH * (r - 1),
             s.record_types[r - 1].text, RECORD_TEXT_WIDTH);
  put_int16(bytes.data() + g.y, strings16);
  put_int16(bytes.data() + g.y + 2, record_names16);
  // Field strings and record-type names form one unbroken run, so block carries over from the
  // first loop to the second. The extra byte skipped after each text is its terminator, already
  // zero in the buffer.
  long block = field_strings_position(g.y);
  for (const auto& f : s.fields) {
    std::copy(f.string.begin(), f.string.end(), bytes.begin() + block);
    block += static_cast<long>(f.string.size()) + 1;
  }
  for (const auto& r : s.record_types) {
    std::copy(r.name.begin(), r.name.end(), bytes.begin() + block);
    block += static_cast<long>(r.name.size()) + 1;
  }
  return bytes;
}

std::vector<std::uint8_t> build_image(const db_source& s) {
  std::uint64_t zeros = 0;
  // Applies the 1 GiB limit before the resize below, since laid_out_size computes the size without
  // it.
  std::vector<std::uint8_t> bytes = build_image_head(s, zeros);
  // Whole, as the records are placed in it; cut_to_length cuts it after.
  bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(laid_out_size(s), s.file_length.value_or(0))), 0);
  return bytes;
}

// Each record is 51 bytes padded with blanks: field at byte 0, password at 5, second at 28. The
// texts must fit within 5, 23 and 23 bytes, as the copies do not check.
std::vector<std::uint8_t> upasswd_bytes(const std::vector<upasswd_source>& records) {
  std::vector<std::uint8_t> bytes;
  for (const auto& r : records) {
    std::uint8_t record[UPASSWD_RECORD_SIZE];
    std::fill(std::begin(record), std::end(record), ' ');
    std::copy(r.field.begin(), r.field.end(), record);
    std::copy(r.password.begin(), r.password.end(), record + 5);
    std::copy(r.second.begin(), r.second.end(), record + 28);
    bytes.insert(bytes.end(), std::begin(record), std::end(record));
  }
  return bytes;
}

// Writes six header words, the 16-bit lists, then the 32-bit longs. With 2 descriptors, 3 btmapp
// entries, 1 third and 1 long there are 6 + 2 + 1 + 3 + 1 = 13 words, so the long starts at byte
// 26 and the file is 30 bytes.
std::vector<std::uint8_t> field_idx_bytes(const field_idx_source& index) {
  std::vector<std::int16_t> words = {
      index.w0,
      static_cast<std::int16_t>(index.descriptors.size()),
      static_cast<std::int16_t>(index.btmapp.size()),
      static_cast<std::int16_t>(index.third.size()),
      static_cast<std::int16_t>(index.longs.size()),
      index.w5};
  words.insert(words.end(), index.descriptors.begin(), index.descriptors.end());
  // This extra entry is not included in the btmapp count in the header.
  words.push_back(0);   // btmapp entry 0
  words.insert(words.end(), index.btmapp.begin(), index.btmapp.end());
  words.insert(words.end(), index.third.begin(), index.third.end());
  std::vector<std::uint8_t> bytes(2 * words.size() + 4 * index.longs.size());
  for (std::size_t i = 0; i < words.size(); ++i) put_int16(bytes.data() + 2 * i, words[i]);
  for (std::size_t i = 0; i < index.longs.size(); ++i)
    put_int32(bytes.data() + 2 * words.size() + 4 * i, index.longs[i]);
  return bytes;
}

}  // namespace kesta::dbtool
