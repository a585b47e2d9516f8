// The file layout: positions by hand against the constants, the codecs at
// their byte offsets, and the builder's files read back at those offsets.
#include <gtest/gtest.h>

#include <cstring>

#include "support/db_fixture.h"
#include "dict/dictionary.h"
#include "records/field_size.h"
#include "format/layout.h"
#include "format/schema_front.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// Copies only the lowest-addressed byte of a 16-bit 1, which is 1 when the low byte is stored
// first and 0 otherwise.
bool little_endian_host() {
  const std::uint16_t one = 1;
  std::uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// In bytes: s is the size of the schema tables after the record descriptors, x where the first
// text area starts, y where the second does.
struct area_row {
  long nrec, nfld, nlink;
  long s, x, y;   // worked out by hand
  const char* why;
};

TEST(layout, schema_and_text_positions) {
  // The rows fit s = 32 + 6 nrec + 12 nfld + 12 nlink, x = 376 + 66 nrec + s and y = x + 4 + 44
  // nfld + 16 nrec. For 2, 3, 1: s = 32 + 12 + 36 + 12 = 92, x = 376 + 132 + 92 = 600, y = 600 + 4
  // + 132 + 32 = 768.
  const area_row rows[] = {
      {0, 0, 0, 32, 408, 412, "no record types: the schema starts at 376"},
      {2, 3, 1, 92, 600, 768, "small schema"},
      {1, 2, 0, 62, 504, 612, "one record type, two fields"},
      {100, 2000, 0, 24632, 31608, 121212, "near the largest schema below 32768"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(schema_size(r.nrec, r.nfld, r.nlink), r.s) << r.why;
    EXPECT_EQ(text_area_x(r.nrec, r.nfld, r.nlink), r.x) << r.why;
    EXPECT_EQ(text_area_y(r.nrec, r.nfld, r.nlink), r.y) << r.why;
  }
  EXPECT_EQ(schema_start(0), 376);
  // Record types count from 1, and each descriptor takes 66 bytes, so the second starts at 376 +
  // 66 = 442.
  EXPECT_EQ(descriptor_position(1), 376);
  EXPECT_EQ(descriptor_position(2), 442);
  EXPECT_EQ(link_table_position(2), 376 + 132 + 20);
  // One link still takes 24 bytes, two entries of 12, since the table has an entry 0 as well.
  EXPECT_EQ(field_table_position(2, 1), 376 + 132 + 20 + 24);
}

// The first fault of the counts, in order; the text areas once they hold,
// also when X lies past 16-bit positions.
TEST(layout, schema_front_names_the_first_fault_of_the_counts) {
  // Rows with several bad counts pin the order of the checks: 256, -5, -9 must report NREC, and 1,
  // -1, -9 must report NFLD. In the last row X = 376 + 66 + 32 + 6 + 36000 = 36480, past 32767.
  struct row {
    int nrec, nfld, nlink;
    schema_fault fault;
  } rows[] = {
      {0, 0, -1, schema_fault::none},        {255, 10, 3, schema_fault::none},
      {-1, 0, 0, schema_fault::nrec_range},  {256, -5, -9, schema_fault::nrec_range},
      {1, -1, -9, schema_fault::nfld_negative}, {1, 0, -2, schema_fault::nlink_below},
      {1, 3000, 0, schema_fault::text_area_far},
  };
  for (const row& r : rows) {
    db_header h{};
    h.NREC = static_cast<std::int16_t>(r.nrec);
    h.NFLD = static_cast<std::int16_t>(r.nfld);
    h.NLINK = static_cast<std::int16_t>(r.nlink);
    schema_front front = check_schema_front(h);
    EXPECT_EQ(front.fault, r.fault) << r.nrec << " " << r.nfld << " " << r.nlink;
    // A count out of range leaves x and y at 0, while a text area too far away still reports both
    // positions.
    bool counted = r.fault == schema_fault::none || r.fault == schema_fault::text_area_far;
    EXPECT_EQ(front.x, counted ? text_area_x(r.nrec, r.nfld, r.nlink) : 0);
    EXPECT_EQ(front.y, counted ? text_area_y(r.nrec, r.nfld, r.nlink) : 0);
  }
}

// Numeric types ignore the declared length, hence the 9 that must not come back for them; types 5,
// 100, 0 and 42 take it as it is. Words round up: 13 bytes need 7 words.
TEST(layout, storage_size_by_type_code) {
  const struct {
    int type, declared, bytes;
  } rows[] = {{1, 9, 2}, {3, 9, 2}, {7, 9, 2}, {2, 9, 4}, {4, 9, 4}, {6, 9, 8}, {8, 9, 8},
              {5, 9, 9}, {100, 13, 13}, {0, 7, 7}, {42, 3, 3}};
  for (const auto& r : rows) {
    EXPECT_EQ(field_storage_size(r.type, r.declared), r.bytes) << "type " << r.type;
    EXPECT_EQ(field_storage_words(r.type, r.declared), (r.bytes + 1) / 2) << "type " << r.type;
  }
}

TEST(layout, field_size_reads_the_open_dictionary) {
  // Fields are numbered from 1, so three fields need four entries with entry 0 unused. Numbers
  // outside 1 to NFLD must give size 0.
  dict.NFLD = 3;
  dict.fields.assign(4, {});
  dict.fields[1].type_code = 4;
  dict.fields[2].type_code = 5;
  dict.fields[2].length = 17;
  dict.fields[3].type_code = 3;
  dict.fields[3].length = 40;
  EXPECT_EQ(field_size(1), 4);
  EXPECT_EQ(field_size(2), 17);
  EXPECT_EQ(field_size(3), 2);
  EXPECT_EQ(field_size(0), 0);
  EXPECT_EQ(field_size(4), 0);
  EXPECT_EQ(field_size(-1), 0);
  // The dictionary is global, so it is emptied again before another test in this process can see
  // these fields.
  dict = data_dictionary{};
}

TEST(layout, codecs_write_every_value_at_its_offset) {
  if (!little_endian_host()) GTEST_SKIP() << "byte expectations are written for low-byte-first hosts";
  // Nearly every byte set below differs from its neighbours, so a swapped byte order or a shifted
  // field shows up at the offsets checked.
  std::uint8_t bytes[HEADER_SIZE] = {};
  db_header h{};
  h.word0 = 0x0102;
  h.NREC = 0x0304;
  h.NFLD = 0x0506;
  h.NLINK = 0x0708;
  h.HTLSTRT = 0x090A0B0C;
  h.HTLEND = 0x11121314;
  h.HTLTH = 0x21222324;
  h.SDAREA = 0x31323334;
  for (int i = 0; i < 8; ++i) h.header_values[i] = 0x40 + i;
  // The last of eight 40-byte volume entries starts at 56 + 7 * 40 = 336: 32 lead bytes, the base
  // block, then 4 tail bytes. Its final byte, 375, is the last one before the schema at 376.
  h.volumes[7].base_block = 0x51525354;
  h.volumes[7].lead[0] = 0xAA;
  h.volumes[7].tail[3] = 0xBB;
  write_header(bytes, h);
  const struct {
    int offset;
    std::uint8_t value;
  } expected[] = {{0, 0x02}, {1, 0x01}, {2, 0x04}, {4, 0x06}, {6, 0x08}, {7, 0x07},
                  {8, 0x0C}, {11, 0x09}, {12, 0x14}, {16, 0x24}, {20, 0x34}, {23, 0x31},
                  {24, 0x40}, {52, 0x47}, {56 + 280, 0xAA}, {56 + 280 + 32, 0x54},
                  {56 + 280 + 35, 0x51}, {56 + 280 + 39, 0xBB}, {375, 0xBB}};
  for (const auto& e : expected) EXPECT_EQ(bytes[e.offset], e.value) << "byte " << e.offset;
  db_header back{};
  read_header(bytes, back);
  EXPECT_EQ(back.HTLEND, h.HTLEND);
  EXPECT_EQ(back.volumes[7].base_block, h.volumes[7].base_block);
  EXPECT_EQ(back.header_values[7], 0x47);

  std::uint8_t desc[DESCRIPTOR_SIZE] = {};
  record_descriptor d{};
  d.next_record = 0x01020304;
  d.per_extent = 0x11;
  d.free_head = 0x22;
  // The last elements show where both arrays end: extent starts are 4 bytes each from offset 16,
  // so number 9 is at 52, and the one-byte volumes follow from 56, so number 9 is at 65, the
  // descriptor's last byte.
  d.extent_start[9] = 0x33;
  d.extent_volume[9] = -1;
  write_descriptor_bytes(desc, d);
  EXPECT_EQ(desc[0], 0x04);
  EXPECT_EQ(desc[8], 0x11);
  EXPECT_EQ(desc[12], 0x22);
  EXPECT_EQ(desc[16 + 36], 0x33);
  EXPECT_EQ(desc[65], 0xFF);
  record_descriptor d_back{};
  read_descriptor_bytes(desc, d_back);
  EXPECT_EQ(d_back.extent_volume[9], -1);   // the volume byte is signed

  std::uint8_t slot[SLOT_SIZE];
  write_slot(slot, hash_slot{5, 0x61, -1});
  EXPECT_EQ(slot[0], 5);      // record type in byte 0
  EXPECT_EQ(slot[1], 0x61);   // check byte in byte 1
  // The record number follows the two single bytes directly, without padding, which makes a slot 6
  // bytes long.
  EXPECT_EQ(get_int32(slot + 2), -1);
  hash_slot s_back{};
  read_slot(slot, s_back);
  EXPECT_EQ(s_back.check, 0x61);
  EXPECT_EQ(s_back.record_number, -1);
}

// A built file read at offsets worked out by hand (NREC 1, NFLD 2, NLINK 0:
// X = 504, Y = 612).
TEST(layout, builder_writes_the_schema_where_the_layout_says) {
  temp_dir dir;
  build_db(dir / "a.db", R"({"header": {"hash_slots": 7},
    "record_types": [{"name": "CUST", "text": "Customers", "key_field": 1, "per_extent": 4}],
    "fields": [{"name": "CUSTNO", "record_type": 1, "type": 5, "length": 6, "string": "No"},
               {"name": "AB CD", "record_type": 1, "type": 1, "string": "Two"}]})");
  auto f = read_bytes(dir / "a.db");
  // Stops the test here if the file is too short, as the reads below index the bytes directly.
  ASSERT_GE(f.size(), 700u);
  EXPECT_EQ(int16_at(f, 2), 1);
  EXPECT_EQ(int16_at(f, 4), 2);
  EXPECT_EQ(int16_at(f, 6), 0);
  EXPECT_EQ(get_int32(f.data() + 376 + 8), 4);         // records per extent
  EXPECT_NE(get_int32(f.data() + 376 + 16), 0);        // extent 0 allocated
  EXPECT_EQ(int16_at(f, 442 + 2), 1);                   // key field of type 1
  EXPECT_EQ(int16_at(f, 442 + 6), 6);                   // record length: words 3 to 6
  // From 442: 4 bytes of key fields, 4 of record lengths, 6 more bytes of per-type values, 12 for
  // link entry 0, then 24 for field entries 0 and 1. That gives 492, and the table ends at 504,
  // which is X.
  const long field2 = 442 + 4 + 4 + 6 + 12 + 24;        // field table entry 2
  EXPECT_EQ(int16_at(f, field2 + 0), 1);
  // Offsets inside a record count 16-bit words: CUSTNO fills words 3, 4 and 5, so the next field
  // starts at word 6.
  EXPECT_EQ(int16_at(f, field2 + 2), 6);                // after CUSTNO's three words
  EXPECT_EQ(int16_at(f, field2 + 4), 2);
  EXPECT_EQ(int16_at(f, field2 + 6), 1);
  EXPECT_EQ(int16_at(f, 504), 7 + 6);                   // "CUSTNO" and "AB CD" with NULs
  EXPECT_EQ(int16_at(f, 506), 10);                      // "Customers" and NUL
  // Names are padded with blanks to 44 bytes, two of them filling 508 to 596; the record type's
  // text is padded to 16 and ends at Y, 612.
  EXPECT_EQ(std::string(f.begin() + 508, f.begin() + 552), "CUSTNO" + std::string(38, ' '));
  EXPECT_EQ(std::string(f.begin() + 596, f.begin() + 612), "Customers       ");
  // Lengths include each closing NUL: 3 + 4 = 7 for the field strings, 5 for the record name.
  EXPECT_EQ(int16_at(f, 612), 7);                       // "No", "Two"
  EXPECT_EQ(int16_at(f, 614), 5);                       // "CUST"
  EXPECT_EQ(std::string(f.begin() + 616, f.begin() + 628), std::string("No\0Two\0CUST\0", 12));
  // Hash table positions count words, not bytes: the texts end at byte 628, which is word 314.
  EXPECT_EQ(get_int32(f.data() + 8), 314);              // the word after the texts
  // Seven slots of 6 bytes are 42 bytes or 21 words, so the end stored is the word just past the
  // table.
  EXPECT_EQ(get_int32(f.data() + 12), 314 + 21);
  EXPECT_EQ(get_int32(f.data() + 16), 7);
}

}  // namespace
