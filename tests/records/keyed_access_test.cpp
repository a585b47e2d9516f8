// Finding records by key through the hash table: what is found, what is
// passed over, how many host reads a search costs, where it wraps, and how a
// damaged table or dictionary ends.
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "records/descriptor_cache.h"
#include "format/key_hash.h"
#include "records/keyed_access.h"
#include "records/record_position.h"
#include "records_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

constexpr std::int16_t CUST = 1, ORD = 2, NOKEY = 3;

// CUST is keyed by a 2-byte text, ORD by an int32, NOKEY has no key.
const char* const keyed_source = R"({
  "header": {"hash_slots": 101},
  "record_types": [
    {"name": "CUST", "key_field": "NO", "records": [
      {"fields": {"NO": "A ", "NAME": "Alpha"}},
      {"fields": {"NO": "S"}, "status": 32768},
      {"fields": {"NO": "D"}, "deleted_before": 2},
      {"fields": {"NO": "C"}, "check": 0},
      {"fields": {"NO": "X"}, "check": 5},
      {"fields": {"NO": "W"}, "word1": 2},
      {"fields": {"NO": "H"}, "hash": false},
      {"fields": {"NO": "Q"}, "status": 32767}]},
    {"name": "ORD", "key_field": "ONO", "records": [
      {"fields": {"ONO": 12345}}, {"fields": {"ONO": -2}}]},
    {"name": "NOKEY", "records": [{"fields": {"Z": 1}}]}],
  "fields": [{"name": "NO", "record_type": "CUST", "type": 5, "length": 2},
             {"name": "NAME", "record_type": "CUST", "type": 5, "length": 8},
             {"name": "ONO", "record_type": "ORD", "type": 2},
             {"name": "Z", "record_type": "NOKEY", "type": 1}]
})";

class keyed : public records_test {
 protected:
  void SetUp() override { open_db(keyed_source); }

  hash_slot slot_at(std::int64_t address) {
    hash_slot s{};
    read_slot(read_bytes(db_path()).data() + 2 * address, s);
    return s;
  }
};

TEST_F(keyed, what_a_search_finds_and_passes_over) {
  const struct {
    std::int16_t type;
    std::string key;
    std::int16_t result;
    std::int32_t current;
    const char* why;
  } rows[] = {
      {CUST, "A ", 0, 1, "in its home slot"},
      {CUST, "S ", 1, 2, "status word with its top bit set"},
      {CUST, "Q ", 0, 8, "the other bits of the status word do not count"},
      {CUST, "D ", 0, 3, "two deleted slots on the way are passed over"},
      {CUST, "C ", 0, 4, "check byte 0 matches any key"},
      {CUST, "X ", -2, 0, "a check byte of another key: the record is not even read"},
      {CUST, "W ", -2, 0, "the record holds another record type in word 1"},
      {CUST, "H ", -2, 0, "a record that is not in the hash table"},
      {CUST, "A", -2, 0, "keys compare byte for byte: no trailing blank"},
      {CUST, "B ", -2, 0, "no such key"},
      {ORD, std::string("\x39\x30\0\0", 4), 0, 1, "an int32 key, 12345 in host order"},
      {ORD, std::string("\xfe\xff\xff\xff", 4), 0, 2, "a negative int32 key"},
  };
  for (const auto& r : rows) {
    rloc(r.type, 5);
    std::string key = r.key + std::string(4, '\0');   // key_length bytes are read
    EXPECT_EQ(access(r.type, key.data()), r.result) << r.why;
    EXPECT_EQ(dict.current_record[r.type], r.current) << r.why;
  }
}

TEST_F(keyed, host_reads_of_a_search) {
  count_reads();
  ASSERT_EQ(access(CUST, "C "), 0);
  EXPECT_EQ(reads(), 4u) << "the first search also reads the descriptor";

  count_reads();
  ASSERT_EQ(access(CUST, "A "), 0);
  EXPECT_EQ(reads(), 3u) << "50 slots, words 1-2, the key";

  count_reads();
  ASSERT_EQ(access(CUST, "X "), -2);
  EXPECT_EQ(reads(), 1u) << "wrong check byte: only the read-ahead";

  count_reads();
  ASSERT_EQ(access(CUST, "W "), -2);
  EXPECT_EQ(reads(), 2u) << "word 1 says another type: the key is not read";
}

TEST_F(keyed, home_slot_empty_costs_one_read) {
  // A key of CUST whose home slot is empty in this table.
  std::string key;
  for (char c = 'a'; c <= 'z' && key.empty(); ++c) {
    std::string candidate = {c, c};
    if (slot_at(key_hash(CUST, candidate.data())).record_number == SLOT_EMPTY) key = candidate;
  }
  ASSERT_FALSE(key.empty());
  rloc(CUST, 3);
  count_reads();
  EXPECT_EQ(access(CUST, key.data()), -2);
  EXPECT_EQ(reads(), 1u);
  EXPECT_EQ(dict.current_record[CUST], 0);
}

TEST_F(keyed, record_type_without_key_reads_nothing) {
  rloc(NOKEY, 1);
  count_reads();
  EXPECT_EQ(access(NOKEY, "anything"), -1);
  EXPECT_EQ(reads(), 0u);
  EXPECT_EQ(dict.current_record[NOKEY], 1) << "the current record is not touched";
}

TEST_F(keyed, bad_arguments_and_damaged_geometry) {
  EXPECT_REPORT(access(4, "A "), "access (invalid record type number)", 0);
  EXPECT_NE(logged().find("Calling function: uerror"), std::string::npos);
  EXPECT_REPORT(access(0, "A "), "access (invalid record type number)", 0);

  char notes[96];
  std::snprintf(notes, sizeof notes, "(hcheck) HTLEND %ld HTLSTRT %ld lloc %ld",
                static_cast<long>(dict.HTLEND), static_cast<long>(dict.HTLSTRT),
                static_cast<long>(dict.HTLSTRT + 3 * (99460 % 1000)));
  // HTLTH larger than the table: the home slot of "A " lies past HTLEND.
  EXPECT_REPORT((dict.HTLTH = 1000, access(CUST, "A ")), notes, 1);
  EXPECT_REPORT((dict.HTLTH = 0, access(CUST, "A ")), "key_hash (HTLTH 0)", 1);

  EXPECT_REPORT((dict.key_field[CUST] = 99, access(CUST, "A ")),
                "access (rnum=1, key field=99, key length=0)", -1);
}

TEST_F(keyed, slot_addresses_are_checked_against_the_table) {
  const std::int32_t start = dict.HTLSTRT, end = dict.HTLEND;
  hcheck(start);
  hcheck(end);
  hcheck(start + 3);
  char notes[96];
  for (std::int32_t address : {start - 1, end + 1, 0}) {
    std::snprintf(notes, sizeof notes, "(hcheck) HTLEND %ld HTLSTRT %ld lloc %ld",
                  static_cast<long>(end), static_cast<long>(start), static_cast<long>(address));
    EXPECT_REPORT(hcheck(address), notes, 1);
  }
}

class long_keys : public records_test {};

TEST_F(long_keys, a_key_longer_than_the_scratch_buffer_is_refused) {
  open_db(R"({"record_types": [{"name": "L", "key_field": "K"}],
              "fields": [{"name": "K", "record_type": "L", "type": 5, "length": 257}]})");
  std::string key(257, 'k');
  EXPECT_REPORT(access(1, key.data()), "access (rnum=1, key field=1, key length=257)", -1);
}

TEST_F(long_keys, a_key_of_256_bytes_is_found) {
  std::string key(256, 'k');
  key[255] = 'z';
  open_db(R"({"record_types": [{"name": "L", "key_field": "K", "records": [{"fields": {"K": ")" +
          key + R"("}}]}],
              "fields": [{"name": "K", "record_type": "L", "type": 5, "length": 256}]})");
  EXPECT_EQ(access(1, key.data()), 0);
  key[255] = 'y';
  EXPECT_EQ(access(1, key.data()), -2);
}

// 60 slots, the table placed by hand: HTLSTRT at word 400, HTLEND 580, and
// the data area from word 600, so that words 580 to 599 lie between them.
std::string wrapping_source(const std::string& key, const std::string& entries) {
  return R"({"header": {"hash_slots": 60, "htlstrt": 400, "sdarea": 600},
    "record_types": [{"name": "T", "key_field": "K", "records": [
        {"fields": {"K": ")" + key + R"("}}, {"fields": {"K": ")" + key + R"("}, "hash": false}]},
      {"name": "U"}],
    "fields": [{"name": "K", "record_type": "T", "type": 5, "length": 2},
               {"name": "V", "record_type": "U", "type": 1}],
    "hash_entries": [)" + entries + "]}";
}

// A key of type 1 whose home slot among `slots` is `slot`.
std::string key_with_home(int slot, int slots) {
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b) {
      char key[2] = {a, b};
      if (key_hash_slot(key_hash_value(1, key, 2, byte_order_probe()), slots) == slot)
        return std::string(key, 2);
    }
  return "";
}

// Slots `first` .. `last` taken by entries of record type 2.
std::string other_type_entries(int first, int last) {
  std::string out;
  for (int s = first; s <= last; ++s)
    out += std::string(s > first ? "," : "") + R"({"slot": )" + std::to_string(s) +
           R"(, "record_type": 2, "check": 0, "record": 1})";
  return out;
}

class wrapping : public records_test {};

TEST_F(wrapping, near_the_end_reads_only_up_to_htlend_then_goes_on_at_htlstrt) {
  // Two-byte keys reach only every fourth slot of 60: slot 56 is the last.
  std::string key = key_with_home(56, 60);
  ASSERT_EQ(key.size(), 2u);
  open_db(wrapping_source(key, other_type_entries(56, 59)));
  ASSERT_EQ(dict.HTLEND, 580);
  // What a read of 50 slots from slot 56 would see at HTLEND: a slot for
  // record 2, which holds the same key but is not in the table.
  std::uint8_t decoy[SLOT_SIZE];
  write_slot(decoy, {1, key_check_byte(key.data(), 2), 2});
  patch_bytes(2L * 580, decoy, SLOT_SIZE);

  read_descriptor(1);
  count_reads();
  EXPECT_EQ(access(1, key.data()), 0);
  EXPECT_EQ(dict.current_record[1], 1) << "found through slot 0, not the words past HTLEND";
  EXPECT_EQ(reads(), 4u) << "4 slots, 50 slots from HTLSTRT, words 1-2, the key";
}

TEST_F(wrapping, a_search_past_the_end_of_the_read_ahead_reads_again) {
  std::string key = key_with_home(0, 60);
  ASSERT_EQ(key.size(), 2u);
  // Slots 0 to 51 taken: the record lands in slot 52, in the second read-ahead.
  open_db(wrapping_source(key, other_type_entries(0, 51)));
  read_descriptor(1);
  count_reads();
  EXPECT_EQ(access(1, key.data()), 0);
  EXPECT_EQ(reads(), 4u) << "slots 0-49, slots 50-59, words 1-2, the key";
}

// Tables of fewer slots than the read-ahead, every slot taken.
class small_table : public records_test {};

TEST_F(small_table, wraps_within_the_table_and_ends_after_one_round) {
  open_db(R"({"header": {"hash_slots": 7},
    "record_types": [{"name": "T", "key_field": "K", "records": [{"fields": {"K": "A "}}]},
                     {"name": "U"}],
    "fields": [{"name": "K", "record_type": "T", "type": 5, "length": 2},
               {"name": "V", "record_type": "U", "type": 1}],
    "hash_entries": [
      {"slot": 4, "record_type": 2, "record": 1}, {"slot": 5, "record": -1},
      {"slot": 6, "record_type": 2, "record": 1}, {"slot": 1, "record": -1},
      {"slot": 2, "record_type": 2, "record": 1}, {"slot": 3, "record_type": 2, "record": 1}]})");
  // "A " has its home in slot 4 (99460 mod 7); 4, 5, 6 are taken, so it went to 0.
  read_descriptor(1);
  count_reads();
  EXPECT_EQ(access(1, "A "), 0);
  EXPECT_EQ(reads(), 4u) << "slots 4-6, slots 0-6, words 1-2, the key";

  // Every slot taken and no match: one round through the table, then not found.
  rloc(1, 1);
  count_reads();
  EXPECT_EQ(access(1, "B "), -2);
  EXPECT_EQ(dict.current_record[1], 0);
  EXPECT_LE(reads(), 4u);
}

// A file written byte by byte here, by the layout alone: one record type R
// keyed by field K (text, 4 bytes), five hash slots at word 300, record 1 at
// block 2. Slot 1 and check byte 0x66 for "KEY1" were worked out separately.
std::vector<std::uint8_t> hand_written_file() {
  std::vector<std::uint8_t> f(2 * 512 + 2 * 4 * 4, 0);
  put_int16(&f[HDR_NREC], 1);
  put_int16(&f[HDR_NFLD], 1);
  put_int32(&f[HDR_HTLSTRT], 300);
  put_int32(&f[HDR_HTLEND], 315);
  put_int32(&f[HDR_HTLTH], 5);
  put_int32(&f[HDR_SDAREA], 512);
  put_int32(&f[376 + 0], 2);    // next record
  put_int32(&f[376 + 8], 4);    // records per extent
  put_int32(&f[376 + 16], 2);   // extent 0 at block 2
  put_int16(&f[442 + 2], 1);    // key field of R
  put_int16(&f[446 + 2], 4);    // record length of R
  const std::int16_t field1[6] = {1, 3, 4, 5, 0, 0};
  std::memcpy(&f[442 + 4 + 4 + 6 + 12 + 12], field1, 12);
  // Texts at X = 492: sizes, the 44-byte name, the 16-byte text, then Y = 556.
  put_int16(&f[492], 2);
  std::memset(&f[496], ' ', 60);
  f[496] = 'K';
  put_int16(&f[556], 2);
  put_int16(&f[558], 2);
  std::memcpy(&f[560], "K\0R\0", 4);
  const std::uint8_t slot[6] = {1, 0x66, 1, 0, 0, 0};   // type 1, check 0x66, record 1
  std::memcpy(&f[2 * 300 + 6 * 1], slot, 6);
  const std::uint8_t record[8] = {1, 0, 0, 0, 'K', 'E', 'Y', '1'};
  std::memcpy(&f[2 * 512], record, 8);
  return f;
}

class other_writer : public records_test {};

TEST_F(other_writer, a_file_made_by_the_layout_alone) {
  write_bytes(db_path(), hand_written_file());
  db_open("file.db", 0);
  EXPECT_EQ(key_hash(1, "KEY1"), 300 + 3 * 1);
  EXPECT_EQ(access(1, "KEY1"), 0);
  EXPECT_EQ(dict.current_record[1], 1);
  char value[4];
  EXPECT_EQ(gfield(1, value), 0);
  EXPECT_EQ(std::string(value, 4), "KEY1");
  EXPECT_EQ(access(1, "KEY2"), -2);
}

}  // namespace

namespace {

// What a damaged slot or dictionary entry on the way to "A " turns into: a
// report, never a read outside the file's tables or the program's buffers.
struct damage_row {
  const char* why;
  std::int32_t slot_record;      // written into the home slot of "A "
  std::int16_t record_length;    // of CUST, 0 = as built
  const char* notes;
  int status;
};

void PrintTo(const damage_row& row, std::ostream* os) { *os << row.why; }

class damaged_search : public keyed, public ::testing::WithParamInterface<damage_row> {};

TEST_P(damaged_search, ends_in_a_report) {
  const damage_row& r = GetParam();
  long home = 2L * key_hash(CUST, "A ");
  patch32(home + SLOT_RECORD, r.slot_record);
  if (r.record_length != 0) dict.record_length[CUST] = r.record_length;
  EXPECT_REPORT(access(CUST, "A "), r.notes, r.status);
}

const damage_row damage_rows[] = {
    {"record number past the ten extents", 0x7FFFFFFF, 0, "recphys", -2},
    {"negative record number", -5, 0, "gett (rnum=1, offset=1, words=2)", -4},
    {"record number in an unallocated extent", 17, 0, "recphys", -2},
    {"negative record length in the dictionary", 1, -0x7FFF, "gett (rnum=1, offset=1, words=2)", -3},
    {"record length too short for the key", 1, 2, "gett (rnum=1, offset=3, words=1)", -3},
};
INSTANTIATE_TEST_SUITE_P(records, damaged_search, ::testing::ValuesIn(damage_rows));

// The slot of a key in the table, and the key length of each record type.
class key_hash_open : public records_test {};

TEST_F(key_hash_open, slot_address_and_key_length) {
  open_db(R"({"header": {"hash_slots": 7},
    "record_types": [{"name": "T", "key_field": "K"}, {"name": "U"}],
    "fields": [{"name": "K", "record_type": "T", "type": 5, "length": 2},
               {"name": "V", "record_type": "U", "type": 2}]})");
  // "A " hashes to 99460 (the format tests work it out): 99460 mod 7 = 4
  EXPECT_EQ(key_hash(1, "A "), dict.HTLSTRT + 3 * 4);
  EXPECT_EQ(key_length(1), 2);
  EXPECT_EQ(key_length(2), 0) << "no key field";
  EXPECT_EQ(key_length(3), 0) << "no such record type";
}

}  // namespace
