// Records written by the builder: where they land, their free chain, their
// hash entries, what the builder refuses, and dumps that build the same file.
#include <gtest/gtest.h>

#include <string>

#include "support/db_fixture.h"
#include "build/db_create.h"
#include "dump/db_dump.h"
#include "format/key_hash.h"
#include "format/layout.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// Record type T: key K (2-byte text), N (int16), records of `records`; a
// 7-slot hash table; `extra` adds top-level keys or record-type keys.
std::string source(const std::string& records, const std::string& type_extra = "",
                   const std::string& top_extra = "") {
  // T is the first type and U the second, so their numbers are 1 and 2. A record of T is 4 words
  // long: word 1, the status word, K and N. T takes its extents as its records need them unless
  // type_extra says otherwise, while U names its own, one of them on volume 1.
  return R"({"header": {"hash_slots": 7},
    "record_types": [{"name": "T", "key_field": "K", "per_extent": 2, "records": [)" +
         records + "]" + type_extra + R"(},
      {"name": "U", "extents": [{"start_block": 0}, {"start_block": 30, "volume": 1}]}],
    "fields": [{"name": "K", "record_type": "T", "type": 5, "length": 2},
               {"name": "N", "record_type": "T", "type": 1},
               {"name": "V", "record_type": "U", "type": 1}])" +
         top_extra + "}";
}

// Builds a file from JSON and gives its bytes back, so that the tests check what is on disk.
// Places are found through the descriptors and the header in those bytes and are not fixed in the
// tests.
class builder_records : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> build(const std::string& json) {
    build_db(file(), json);
    return read_bytes(file());
  }
  fs::path file() const { return dir / "file.db"; }

  // Word address of record n of type r, from the descriptor in the file.
  static long record_word(const std::vector<std::uint8_t>& f, int r, int n, int length) {
    record_descriptor d{};
    read_descriptor_bytes(f.data() + descriptor_position(r), d);
    // Records count from 1, extents and places within them from 0. With 2 per extent, record 4 has
    // k = 1 and s = 1, which is 4 words past the start of the second extent. Starts are in blocks
    // of 256 words, and the result is in words, so callers double it to get bytes. The extent of n
    // must be allocated.
    int k = (n - 1) / d.per_extent, s = (n - 1) % d.per_extent;
    return 256L * d.extent_start[k] + static_cast<long>(s) * length;
  }
  static hash_slot slot(const std::vector<std::uint8_t>& f, int i) {
    hash_slot s{};
    // The header holds the table's start as a word address, hence the doubling, and i counts from
    // 0.
    read_slot(f.data() + 2 * get_int32(f.data() + HDR_HTLSTRT) + SLOT_SIZE * i, s);
    return s;
  }

  temp_dir dir{"kesta_builder_records"};
};

TEST_F(builder_records, records_free_chain_and_extents) {
  // A record without a number follows the one before it: the first is 1, and the one after 3 is 4.
  // The free chain therefore runs 3, 4, 2, where record 2 names 77 as its own link.
  auto f = build(source(R"({"fields": {"K": "A ", "N": -3}, "status": 32768},
                           {"number": 5, "fields": {"K": "B"}, "word1": 9},
                           {"number": 3, "free": true}, {"free": true},
                           {"number": 2, "free": true, "next_free": 77, "fields": {"N": 4}})"));
  record_descriptor d{};
  read_descriptor_bytes(f.data() + descriptor_position(1), d);
  EXPECT_EQ(d.next_record, 6) << "one past the highest record";
  EXPECT_EQ(d.free_head, 3) << "the free records in the order given";
  // Two records to an extent: 1 and 2, 3 and 4, then 5 alone in the third. The count follows the
  // highest number, not the order given.
  for (int k = 0; k < 3; ++k) EXPECT_NE(d.extent_start[k], 0) << "extent " << k;
  EXPECT_EQ(d.extent_start[3], 0) << "records 1 to 5 need three extents of 2";

  const struct {
    int number;
    std::int16_t word1;
    std::int32_t words23;   // status word, or the link of a free record
    std::int16_t n;         // field N at word 4
    const char* why;
  } rows[] = {
      {1, 1, static_cast<std::int16_t>(0x8000), -3, "in use, status top bit"},
      {5, 9, 0, 0, "word 1 given: another record type"},
      {3, 0, 4, 0, "free: links to the next free record given"},
      {4, 0, 2, 0, "free: links to record 2"},
      {2, 0, 77, 4, "free with its own link, fields written too"},
  };
  for (const auto& r : rows) {
    long at = 2 * record_word(f, 1, r.number, 4);
    EXPECT_EQ(get_int16(f.data() + at), r.word1) << r.why;
    // A record in use has a 16-bit status in word 2, and its key starts in word 3, so only one
    // word is compared. A free record uses both words for a 32-bit link.
    if (r.word1 > 0)
      EXPECT_EQ(get_int16(f.data() + at + 2), static_cast<std::int16_t>(r.words23)) << r.why;
    else
      EXPECT_EQ(get_int32(f.data() + at + 2), r.words23) << r.why;
    EXPECT_EQ(get_int16(f.data() + at + 6), r.n) << r.why;
  }
  long first = 2 * record_word(f, 1, 1, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()) + first + 4, 2), "A ");
  long fifth = 2 * record_word(f, 1, 5, 4);
  // K lies in word 3, 4 bytes into the record.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()) + fifth + 4, 2), "B ")
      << "texts are padded with blanks";
}

TEST_F(builder_records, hash_entries_by_the_key_hash_and_linear_probing) {
  // "A " of type 1 has its home in slot 4 of 7. Slots 4 and 6 are taken by
  // hand, so one deleted slot goes to 5 and the record wraps to slot 0.
  auto f = build(source(R"({"fields": {"K": "A "}, "deleted_before": 1},
                           {"fields": {"K": "C "}, "check": 0},
                           {"fields": {"K": "H "}, "hash": false},
                           {"free": true, "fields": {"K": "F "}})",
                        "", R"(, "hash_entries": [{"slot": 4, "record_type": 2, "check": 9, "record": 3},
                                                 {"slot": 6, "record": -1}])"));
  // The rows below hold only if "A " starts at slot 4, so the test stops here if the hash gives
  // another slot. From 4, which is taken, the deleted entry goes to 5, slot 6 is taken by hand
  // even though it names no record, and the search wraps to 0.
  ASSERT_EQ(key_hash_slot(key_hash_value(1, "A ", 2, byte_order_probe()), 7), 4);
  const struct {
    int slot;
    std::uint8_t type, check;
    std::int32_t record;
    const char* why;
  } rows[] = {
      {4, 2, 9, 3, "given by hand"},
      {5, 1, 0, -1, "deleted slot on the record's probe path"},
      {6, 0, 0, -1, "given by hand"},
      {0, 1, 0x61, 1, "wrapped past the end of the table"},
  };
  for (const auto& r : rows) {
    // A deleted slot keeps the record type but has -1 as its record number.
    hash_slot s = slot(f, r.slot);
    EXPECT_EQ(s.record_type, r.type) << r.why;
    EXPECT_EQ(s.check, r.check) << r.why;
    EXPECT_EQ(s.record_number, r.record) << r.why;
  }
  // The home of "C " is worked out here and not written down. The search then goes forward as the
  // builder does, with slot 0 after slot 6, until it meets record 2.
  int c_home = key_hash_slot(key_hash_value(1, "C ", 2, byte_order_probe()), 7);
  int c_slot = c_home;
  while (slot(f, c_slot).record_number != 2) c_slot = (c_slot + 1) % 7;
  EXPECT_EQ(slot(f, c_slot).check, 0) << "check byte 0 as given";
  // Counts the slots that name a record: the one given by hand for record 3, and those of records
  // 1 and 2. Deleted slots have -1 and do not count.
  int entered = 0;
  for (int i = 0; i < 7; ++i)
    if (slot(f, i).record_number > 0) ++entered;
  EXPECT_EQ(entered, 3) << "the record kept out and the free record have no slot";
}

TEST_F(builder_records, sources_it_refuses) {
  const struct {
    // Each source has one fault, and its message must name the place. Record 21 has 20 before it,
    // which fill 10 extents of 2, so it needs an eleventh. Eight records cannot enter a table of 7
    // slots, so the last, records[7], is the one named. The range for N lets in both signed and
    // unsigned 16-bit values.
    std::string json;
    const char* message;
  } rows[] = {
      {source(R"({"number": 2}, {"number": 2})"), "record_types[0].records[1]: record 2 is given twice"},
      {source(R"({"fields": {"NOPE": 1}})"), "records[0].fields.NOPE: the record type has no such field"},
      {source(R"({"fields": {"K": "ABC"}})"), "records[0].fields.K: \"ABC\" is longer than 2 bytes"},
      {source(R"({"fields": {"N": 70000}})"), "records[0].fields.N: 70000 is outside -32768 to 65535"},
      {source(R"({"free": true, "status": 1})"), "records[0]: a free record has no status word"},
      {source(R"({"next_free": 1})"), "records[0]: only a free record has a next free record"},
      {source(R"({"colour": 1})"), "records[0]: unknown key \"colour\""},
      {source(R"({"number": 21})"), "record_types[0]: record 21 needs 11 extents"},
      {source(R"({"number": 3})", R"(, "extents": 1)"), "record 3 falls in extent 1, which is not allocated"},
      {source(R"({}, {}, {}, {}, {}, {}, {}, {})"), "records[7]: the hash table is full"},
      {source("", "", R"(, "hash_entries": [{"slot": 7, "record": 1}])"), "hash_entries[0].slot: 7 is outside 0 to 6"},
      {source("", "", R"(, "hash_entries": [{"slot": 1, "record": 1}, {"slot": 1, "record": 2}])"),
       "hash_entries[1]: slot 1 is already taken"},
  };
  for (const auto& r : rows) {
    try {
      kesta::dbtool::create_database(r.json, file().string());
      ADD_FAILURE() << "accepted; expected: " << r.message;
    } catch (const kesta::dbtool::source_error& e) {
      // Only a part of the message is compared, so a row may leave out the start of the path.
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
    // A refused source must leave no file behind. This also means that each row starts without
    // one.
    EXPECT_FALSE(fs::exists(file())) << r.message;
  }
}

TEST_F(builder_records, records_on_other_volumes_are_refused) {
  // With one record to an extent, record 1 can only fall in the extent on volume 1. In the other
  // tests U has such an extent too, but no record in it, and is accepted.
  std::string json = R"({"record_types": [{"name": "U", "per_extent": 1,
      "extents": [{"start_block": 30, "volume": 1}], "records": [{}]}],
    "fields": [{"name": "V", "record_type": "U", "type": 1}]})";
  EXPECT_THROW(kesta::dbtool::create_database(json, file().string()), kesta::dbtool::source_error);
}

TEST_F(builder_records, a_dump_builds_the_same_file) {
  // The padding byte of T (byte 9) and the link values (from byte 10) are
  // bytes no field covers.
  std::string json = R"({"header": {"hash_slots": 11},
    "record_types": [
      {"name": "A", "key_field": "KA", "per_extent": 3, "records": [
        {"fields": {"KA": "k1", "T": "odd"}, "status": 32768, "raw": [{"at": 9, "hex": "7e"}, {"at": 12, "hex": "01000000"}]},
        {"number": 4, "fields": {"KA": "k4", "T": "x"}, "deleted_before": 2},
        {"number": 2, "free": true}, {"number": 6, "free": true, "word1": -4},
        {"number": 5, "fields": {"KA": "k5"}, "hash": false}]},
      {"name": "B", "records": [{"fields": {"W": 12345678}}]}],
    "fields": [{"name": "KA", "record_type": "A", "type": 5, "length": 2},
               {"name": "T", "record_type": "A", "type": 5, "length": 3},
               {"name": "W", "record_type": "B", "type": 4}],
    "links": [{"type_a": "A", "type_b": "B"}]
  })";
  // The records cover what a dump could lose: bytes set by hand, a gap at record 3, a free chain
  // from 2 to 6, deleted slots and a record kept out of the hash table.
  auto first = build(json);
  std::string dumped = kesta::dbtool::dump_database(file().string());
  // Equal files alone would not show that the values come out under their own keys, so the text is
  // searched as well.
  for (const char* part : {"\"status\": 32768", "\"free\": true", "\"word1\": -4",
                           "\"next_free\": 6", "\"hash_entries\"", "\"hex\": \"7e\"",
                           "\"W\": 12345678", "\"T\": \"odd\""})
    EXPECT_NE(dumped.find(part), std::string::npos) << part << " in\n" << dumped;
  fs::path again = dir / "again.db";
  kesta::dbtool::create_database(dumped, again.string());
  // The whole file is compared byte for byte, so the builder may write nothing that changes from
  // run to run, such as a time.
  EXPECT_EQ(read_bytes(again), first);
}

}  // namespace
