// Current records, record addresses through extents and volumes, the
// descriptor cache, and word access with its checks.
#include <string>

#include "dict/dictionary.h"
#include "platform/host_handles.h"
#include "records/descriptor_cache.h"
#include "records/record_position.h"
#include "records/word_io.h"
#include "records_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// ITEM: two records per extent, extents at blocks 4 and 9. FAR: extent 0 at
// block 5, extent 1 not allocated, extent 2 on volume 1 (base block 100).
const char* const two_types = R"({
  "header": {"hash_slots": 7, "values": [11, 12, 13, 14, 15, 16, 17, 18]},
  "volumes": [{"number": 0, "base_block": 0}, {"number": 1, "base_block": 100}],
  "record_types": [
    {"name": "ITEM", "per_extent": 2,
     "extents": [{"start_block": 4}, {"start_block": 9}],
     "records": [{"fields": {"N": 101, "V": 1001}}, {"fields": {"N": 102, "V": 1002}},
                 {"fields": {"N": 103, "V": 1003}}]},
    {"name": "FAR", "per_extent": 2,
     "extents": [{"start_block": 5}, {"start_block": 0}, {"start_block": 3, "volume": 1}],
     "records": [{"fields": {"M": 7}}]}],
  "fields": [{"name": "N", "record_type": "ITEM", "type": 1},
             {"name": "V", "record_type": "ITEM", "type": 2},
             {"name": "M", "record_type": "FAR", "type": 1}]
})";

constexpr int ITEM = 1, FAR = 2;

// Opens the two-type database afresh for each test. Records begin with two words before their
// fields, so an ITEM has 2 + 1 + 2 = 5 words and a FAR has 2 + 1 = 3.
class positioning : public records_test {
 protected:
  void SetUp() override { open_db(two_types); }
};

// Addresses count words, and a block holds 256 of them. The extent is (number - 1) / P and the
// position in it is the remainder: FAR 6 with P = 2 gives extent 2, position 1, so 256 * (100 + 3)
// + 3.
TEST_F(positioning, record_numbers_map_through_extents_and_volumes) {
  const struct {
    std::int16_t type;
    std::int32_t number;
    std::int16_t volume;
    std::int32_t address;
    const char* why;
  } rows[] = {
      {ITEM, 1, 0, 256 * 4, "record 1: extent 0, position 0"},
      {ITEM, 2, 0, 256 * 4 + 5, "position 1 is one record length further"},
      {ITEM, 3, 0, 256 * 9, "record P + 1: extent 1, wherever its block lies"},
      {ITEM, 4, 0, 256 * 9 + 5, "second record of extent 1"},
      {FAR, 1, 0, 256 * 5, "another type's own extents"},
      {FAR, 5, 1, 256 * (100 + 3), "extent 2 on volume 1: counted from its base block"},
      {FAR, 6, 1, 256 * (100 + 3) + 3, "record length 3"},
  };
  for (const auto& r : rows) {
    // Sets the current record first, because recphys hands back a kept address without looking at
    // the number it is given.
    rloc(r.type, r.number);
    std::int32_t address = 0;
    EXPECT_EQ(recphys(r.type, r.number, address), r.volume) << r.why;
    EXPECT_EQ(address, r.address) << r.why;
    EXPECT_EQ(dict.record_address[r.type], r.address) << r.why;
    EXPECT_EQ(dict.record_volume[r.type], r.volume) << r.why;
  }
}

TEST_F(positioning, address_is_kept_until_the_current_record_changes) {
  rloc(ITEM, 3);
  std::int16_t n = 0;
  // Counting starts after rloc, so the 2 covers what gett needs: it finds the address itself when
  // none is kept, which costs the descriptor read.
  count_reads();
  gett(ITEM, 3, &n, 1);
  EXPECT_EQ(n, 103);
  EXPECT_EQ(reads(), 2u) << "the descriptor, then the word";
  EXPECT_EQ(dict.record_address[ITEM], 256 * 9);

  // Cached: even another number gives the current record's address.
  std::int32_t address = 0;
  recphys(ITEM, 1, address);
  EXPECT_EQ(address, 256 * 9);
  gett(ITEM, 3, &n, 1);
  EXPECT_EQ(reads(), 3u) << "neither descriptor nor address computed again";

  // Choosing a record clears the kept address to 0, the mark for not yet computed; without that
  // the gett below would still read record 3.
  rloc(ITEM, 1);
  EXPECT_EQ(dict.record_address[ITEM], 0);
  EXPECT_EQ(dict.current_record[ITEM], 1);
  std::int32_t current = 0;
  loc(ITEM, current);
  EXPECT_EQ(current, 1);
  gett(ITEM, 3, &n, 1);
  EXPECT_EQ(n, 101);
}

// Word offsets count from 1. In an ITEM, N is word 3 and V fills words 4 and 5, so V is copied out
// of the buffer with memcpy.
TEST_F(positioning, words_of_the_current_record) {
  rloc(ITEM, 2);
  std::int16_t words[5] = {};
  gett(ITEM, 1, words, 5);
  EXPECT_EQ(words[0], ITEM) << "word 1 holds the record type";
  EXPECT_EQ(words[2], 102);
  std::int32_t v;
  std::memcpy(&v, &words[3], 4);
  EXPECT_EQ(v, 1002);

  // offset + words = record length + 1 is the last word that may be read.
  std::int16_t last = -1;
  gett(ITEM, 5, &last, 1);
  EXPECT_EQ(last, words[4]);

  const std::int16_t fresh[2] = {0x1234, 0x5678};
  rloc(ITEM, 4);
  put(ITEM, 4, fresh, 2);
  auto file = read_bytes(db_path());
  // Record 4 starts at word 256 * 9 + 5 = 2309; offset 4 counts from 1, so the first word written
  // is 2312, at byte 4624.
  long byte = 2L * (256 * 9 + 5 + 4 - 1);
  EXPECT_EQ(int16_at(file, byte), 0x1234);
  EXPECT_EQ(int16_at(file, byte + 2), 0x5678);
  std::int16_t back[2] = {};
  rloc(ITEM, 4);
  gett(ITEM, 4, back, 2);
  EXPECT_EQ(back[1], 0x5678);
}

// A start block of 0 in the cached descriptor is not final: recphys has to read the descriptor
// again before it gives up. Record 3 is the first of extent 1, hence address 256 * 6.
TEST_F(positioning, extent_allocated_after_the_descriptor_was_cached) {
  rloc(FAR, 1);
  std::int16_t m = 0;
  gett(FAR, 3, &m, 1);
  EXPECT_EQ(m, 7);
  // Another writer allocates extent 1 at block 6; the cached copy still says 0.
  patch32(descriptor_position(FAR) + DESC_EXTENT_START + 4, 6);
  rloc(FAR, 3);
  std::int32_t address = 0;
  EXPECT_EQ(recphys(FAR, 3, address), 0);
  EXPECT_EQ(address, 256 * 6);
}

// One bad call of gett or put. The status is -1 for the record type, -2 for the offset, -3 for the
// word count and -4 for the current record.
struct access_row {
  const char* why;
  bool is_put;
  std::int16_t type, offset, words;
  std::int32_t current;   // current record of ITEM before the call
  int status;
};

// Lets GoogleTest show the reason of a failing row instead of the raw bytes of the struct.
void PrintTo(const access_row& row, std::ostream* os) { *os << row.why; }

class bad_word_access : public positioning, public ::testing::WithParamInterface<access_row> {};

// The checks do not stop at the first failure; a later one replaces the status of an earlier one.
// That is why type 0 with offset 0 ends with -2, and offset 0 without a current record ends with
// -4.
TEST_P(bad_word_access, ends_with_the_status_of_the_last_failing_check) {
  const access_row& r = GetParam();
  rloc(ITEM, r.current);
  std::int16_t buffer[8] = {};
  char notes[80];
  // The notes must match the log entry exactly. Those of gett contain its arguments, while put
  // reports its bare name.
  std::snprintf(notes, sizeof notes, "gett (rnum=%d, offset=%d, words=%d)", r.type, r.offset,
                r.words);
  if (r.is_put)
    EXPECT_REPORT(put(r.type, r.offset, buffer, r.words), "put", r.status);
  else
    EXPECT_REPORT(gett(r.type, r.offset, buffer, r.words), notes, r.status);
}

// An ITEM has 5 words, so offset + words may be at most 6: 5 + 2 and 4 + 3 are both 7 and give -3.
// With a bad type there is no length to compare with, so 99 words leave the status at -1.
const access_row bad_access_rows[] = {
    {"record type 0", false, 0, 1, 1, 1, -1},
    {"record type past NREC", false, 3, 1, 1, 1, -1},
    {"offset 0", false, ITEM, 0, 1, 1, -2},
    {"no words", false, ITEM, 1, 0, 1, -3},
    {"one word past the record", false, ITEM, 5, 2, 1, -3},
    {"no current record", false, ITEM, 1, 1, 0, -4},
    {"current record negative", false, ITEM, 1, 1, -1, -4},
    {"bad type and offset: the later check wins", false, 0, 0, 1, 1, -2},
    {"bad type: no words still counts, the length is not compared", false, 0, 1, 0, 1, -3},
    {"bad type: a long read is not compared with a length", false, 0, 1, 99, 1, -1},
    {"every check fails on a valid type", false, ITEM, 0, 9, 0, -4},
    {"put: bad type", true, 0, 1, 1, 1, -1},
    {"put: offset 0", true, ITEM, 0, 1, 1, -2},
    {"put: past the record", true, ITEM, 4, 3, 1, -3},
    {"put: no current record", true, ITEM, 1, 1, 0, -4},
};
INSTANTIATE_TEST_SUITE_P(records, bad_word_access, ::testing::ValuesIn(bad_access_rows));

// loc reports through uerror with status 0, rloc through error with -1. The statements run in a
// child process, so what rloc changes there does not reach the parent's dictionary. The extra
// parentheses keep the comma from splitting the macro arguments.
TEST_F(positioning, invalid_record_types_and_extents) {
  std::int32_t out = 0;
  EXPECT_REPORT(loc(0, out), "loc (invalid record type number)", 0);
  EXPECT_NE(logged().find("Calling function: uerror"), std::string::npos);
  EXPECT_REPORT(rloc(3, 1), "rloc", -1);
  EXPECT_NE(logged().find("Calling function: error"), std::string::npos);
  EXPECT_REPORT(rloc(-1, 1), "rloc", -1);
  EXPECT_REPORT((rloc(FAR, 3), recphys(FAR, 3, out)), "recphys", -2);
  // Record 21 needs extent (21 - 1) / 2 = 10, but a descriptor has room for extents 0 to 9.
  EXPECT_REPORT((rloc(ITEM, 21), recphys(ITEM, 21, out)), "recphys", -2);
  EXPECT_REPORT((rloc(ITEM, 0), recphys(ITEM, 0, out)), "recphys", -2);
}

// No descriptor has been cached in the parent before the file is patched, and what a child caches
// ends with it, so each statement reads the damaged bytes from the file.
TEST_F(positioning, damaged_descriptors_end_in_a_report) {
  std::int32_t out = 0;
  // P of 0 would divide by zero.
  patch32(descriptor_position(ITEM) + DESC_PER_EXTENT, 0);
  EXPECT_REPORT((rloc(ITEM, 1), recphys(ITEM, 1, out)), "recphys", RECPHYS_NO_EXTENT);
  // A volume number outside the volume table of eight entries.
  std::uint8_t volume = 9;
  patch_bytes(descriptor_position(FAR) + DESC_EXTENT_VOLUME, &volume, 1);
  EXPECT_REPORT((rloc(FAR, 1), recphys(FAR, 1, out)), "recphys", RECPHYS_BAD_VOLUME);
  // The volume byte is signed, so 0xFF is volume -1 and tests the lower bound, as 9 tests the
  // upper one.
  volume = 0xFF;
  patch_bytes(descriptor_position(FAR) + DESC_EXTENT_VOLUME, &volume, 1);
  EXPECT_REPORT((rloc(FAR, 1), recphys(FAR, 1, out)), "recphys", RECPHYS_BAD_VOLUME);
}

// FAR 5 lies at block 3 of volume 1. With the first base the block number still fits 32 bits, but
// 256 times it does not. With -200 the block is -197, and a negative address gets the same status.
// The base is changed in the open dictionary, not in the file.
TEST_F(positioning, addresses_that_do_not_fit_32_bits_end_in_a_report) {
  std::int32_t out = 0;
  dict.header.volumes[1].base_block = 0x7FFFFF00;
  EXPECT_REPORT((rloc(FAR, 5), recphys(FAR, 5, out)), "recphys", RECPHYS_ADDRESS_OVERFLOW);
  dict.header.volumes[1].base_block = -200;
  EXPECT_REPORT((rloc(FAR, 5), recphys(FAR, 5, out)), "recphys", RECPHYS_ADDRESS_OVERFLOW);
}

// The address itself is computed normally: 256 * 103 plus 2 for offset 3. The read then fails
// because volume 1 has the handle -1.
TEST_F(positioning, volumes_other_than_0_are_never_opened) {
  rloc(FAR, 5);
  std::int16_t m = 0;
  char notes[80];
  std::snprintf(notes, sizeof notes, "(dread) fd: -1 addr: %d nwrds 1", 256 * 103 + 2);
  EXPECT_REPORT(gett(FAR, 3, &m, 1), notes, -1);
}

TEST_F(positioning, records_past_the_end_of_the_file) {
  // A record length that reaches past the file: the read moves no byte.
  dict.record_length[ITEM] = 30000;
  rloc(ITEM, 2);
  std::int16_t word = 0;
  char notes[80];
  std::snprintf(notes, sizeof notes, "(dread) fd: %d addr: %d nwrds 1", dict.volume_handles[0],
                256 * 4 + 30000 + 29999);
  EXPECT_REPORT(gett(ITEM, 30000, &word, 1), notes, 0);
}

// read_descriptor goes to the file even when the descriptor is cached, and brings in the header
// values too. write_descriptor puts both back, so a change by another writer survives when it was
// read first, as the 99 does here.
TEST_F(positioning, read_and_write_descriptor) {
  read_descriptor(ITEM);
  EXPECT_EQ(dict.header_values[0], 11);
  EXPECT_EQ(dict.header_values[7], 18);
  EXPECT_EQ(cached_descriptor(ITEM).next_record, 4);

  // Another writer changes the file: read_descriptor sees it.
  patch32(HDR_VALUES + 4, 99);
  patch32(descriptor_position(ITEM) + DESC_NEXT_RECORD, 5);
  read_descriptor(ITEM);
  EXPECT_EQ(dict.header_values[1], 99);
  EXPECT_EQ(cached_descriptor(ITEM).next_record, 5);

  dict.header_values[2] = -7;
  // Changes the encoded bytes in the cache, which are what write_descriptor sends to the file.
  put_int32(cached_descriptor_bytes(ITEM) + DESC_FREE_HEAD, 42);
  write_descriptor(ITEM);
  auto file = read_bytes(db_path());
  EXPECT_EQ(get_int32(file.data() + HDR_VALUES + 8), -7);
  EXPECT_EQ(get_int32(file.data() + HDR_VALUES + 4), 99);
  EXPECT_EQ(get_int32(file.data() + descriptor_position(ITEM) + DESC_FREE_HEAD), 42);
  EXPECT_EQ(get_int32(file.data() + descriptor_position(ITEM) + DESC_NEXT_RECORD), 5);
  EXPECT_EQ(get_int32(file.data() + descriptor_position(FAR) + DESC_PER_EXTENT), 2)
      << "the next descriptor is untouched";
}

TEST_F(positioning, word_reads_and_writes_at_the_host) {
  int handle = dict.volume_handles[0];
  auto size = static_cast<std::int32_t>(read_bytes(db_path()).size());
  // The last word of the file, then nothing: a short read is filled with zeros.
  std::int16_t words[4] = {-1, -1, -1, -1};
  patch16(size - 2, 0x4321);
  // Starts one word before the end: one word comes from the file and the other three must be
  // zeros, not the -1 they were set to.
  dread(handle, size / 2 - 1, words, 4);
  EXPECT_EQ(words[0], 0x4321);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[3], 0);

  char notes[80];
  // Starting exactly at the end moves nothing and is an error, whereas a partly filled read is
  // not.
  std::snprintf(notes, sizeof notes, "(dread) fd: %d addr: %d nwrds 2", handle, size / 2);
  EXPECT_REPORT(dread(handle, size / 2, words, 2), notes, 0);
  std::snprintf(notes, sizeof notes, "(dread) fd: %d addr: -3 nwrds 2", handle);
  EXPECT_REPORT(dread(handle, -3, words, 2), notes, -1);

  int read_only = host_open(db_path().c_str(), HOST_O_RDONLY | HOST_O_BINARY, 0);
  ASSERT_GE(read_only, 0);
  // The notes of dwrit give a byte address, 2 * 300, while those of dread give the word address.
  std::snprintf(notes, sizeof notes, "(dwrit) fd:%d addr:%d", read_only, 2 * 300);
  EXPECT_REPORT(dwrit(read_only, 300, words, 1), notes, -1);
  host_close(read_only);

  dwrit(handle, 300, words, 1);
  EXPECT_EQ(int16_at(read_bytes(db_path()), 600), 0x4321);
}

// Eleven record types, each with one record: the cache holds ten.
std::string eleven_types() {
  std::string types, fields;
  for (int r = 1; r <= 11; ++r) {
    std::string name = "T" + std::to_string(r);
    types += std::string(r > 1 ? "," : "") + R"({"name": ")" + name +
             R"(", "records": [{"fields": {"F": )" + std::to_string(r) + "}}]}";
    fields += std::string(r > 1 ? "," : "") + R"({"name": "F", "record_type": ")" + name +
              R"(", "type": 1})";
  }
  return R"({"record_types": [)" + types + R"(], "fields": [)" + fields + "]}";
}

class descriptor_cache : public records_test {};

TEST_F(descriptor_cache, the_eleventh_descriptor_evicts_slot_0) {
  open_db(eleven_types());
  ASSERT_EQ(dict.desc_cache.size(), 10u);
  // Reading a field brings each descriptor into the cache: type r takes slot r - 1 up to type 10,
  // then type 11 starts over at slot 0 and pushes out type 1.
  for (std::int16_t r = 1; r <= 11; ++r) {
    rloc(r, 1);
    std::int16_t f = 0;
    gett(r, 3, &f, 1);
    EXPECT_EQ(f, r);
  }
  EXPECT_EQ(dict.desc_slot[1], NOT_CACHED);
  EXPECT_EQ(dict.desc_slot[11], 0);
  for (std::int16_t r = 2; r <= 10; ++r) EXPECT_EQ(dict.desc_slot[r], r - 1);
  EXPECT_EQ(dict.next_slot, 1);

  // Type 1 comes back into slot 1, which type 2 loses; its descriptor is read again.
  rloc(1, 1);
  std::int16_t f = 0;
  // Two reads show that type 1 was really gone: its descriptor, then the word. Slots are replaced
  // in turn, so it lands in slot 1 and not in its former slot 0.
  count_reads();
  gett(1, 3, &f, 1);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(reads(), 2u);
  EXPECT_EQ(dict.desc_slot[1], 1);
  EXPECT_EQ(dict.desc_slot[2], NOT_CACHED);
  EXPECT_EQ(dict.next_slot, 2);
}

}  // namespace
