// Reading one field of the current record: every storage size, the bytes it
// leaves alone, read protection, the no-record marker and bad field numbers.
#include <array>
#include <cstring>
#include <string>

#include "dict/dictionary.h"
#include "records/keyed_access.h"
#include "records/record_position.h"
#include "records_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// One record type with a field of every type code; upasswd protects field 2
// with its first record and field 4 with its third (the second sets no
// password but still counts).
const char* const fields_source = R"({
  "record_types": [{"name": "R", "key_field": "K", "records": [{"fields": {
      "K": "abc", "I16": -2, "I32": 70000, "E": 123, "L": -5, "T": "hi yo",
      "B6": "0102030405060708", "B8": "a1a2a3a4a5a6a7a8", "H": "ffeedd", "U": 7, "Q": "0909"}}]}],
  "fields": [{"name": "K", "record_type": "R", "type": 5, "length": 3},
             {"name": "I16", "record_type": "R", "type": 1},
             {"name": "I32", "record_type": "R", "type": 2},
             {"name": "E", "record_type": "R", "type": 3},
             {"name": "L", "record_type": "R", "type": 4},
             {"name": "T", "record_type": "R", "type": 5, "length": 5},
             {"name": "B6", "record_type": "R", "type": 6},
             {"name": "B8", "record_type": "R", "type": 8},
             {"name": "H", "record_type": "R", "type": 100, "length": 3},
             {"name": "U", "record_type": "R", "type": 7},
             {"name": "Q", "record_type": "R", "type": 42, "length": 2}],
  "upasswd": [{"field": 2, "password": "secret"}, {"field": 6, "password": ""},
              {"field": 4, "password": "other"}]
})";

// Every test starts with record 1 of type R as the current record, because gfield takes its bytes
// from the current record of the field's type. If the ASSERT in SetUp fails, the test body does
// not run.
class field_read : public records_test {
 protected:
  void SetUp() override {
    open_db(fields_source);
    ASSERT_EQ(access(1, "abc"), 0);
  }

  // The field's bytes as gfield leaves them, with the bytes after them.
  std::string read(std::int16_t field, std::int16_t& result) {
    // The longest field here takes 8 bytes, so 16 leave room behind it. All 16 are returned, so a
    // caller can compare the value at the front and check that the rest still holds the 0x55 fill.
    // A field of more than 16 bytes would overrun the buffer.
    std::array<char, 16> buffer;
    buffer.fill('\x55');
    result = gfield(field, buffer.data());
    return std::string(buffer.data(), buffer.size());
  }
};

// Gives the bytes in host order, so 7 becomes 07 00 on a little-endian machine. The explicit
// length keeps zero bytes, at which a string built from a bare char pointer would stop.
std::string bytes16(std::int16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); }
std::string bytes32(std::int32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); }

// Fields 2 and 4 have no row because their passwords hide the stored value; the protection test
// covers them.
TEST_F(field_read, every_storage_size_and_nothing_more) {
  const struct {
    std::int16_t field;
    std::string value;
    const char* why;
  } rows[] = {
      {1, "abc", "text of odd length: the padding byte stays in the scratch buffer"},
      {3, bytes32(70000), "type 2"},
      {5, bytes32(-5), "type 4"},
      {6, "hi yo", "text of 5"},
      {7, "\x01\x02\x03\x04\x05\x06\x07\x08", "type 6: 8 bytes"},
      {8, "\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8", "type 8: 8 bytes"},
      {9, "\xff\xee\xdd", "type 100 of 3"},
      {10, bytes16(7), "type 7"},
      {11, "\x09\x09", "an unknown type code: its declared length"},
  };
  for (const auto& r : rows) {
    std::int16_t result = -99;
    std::string got = read(r.field, result);
    EXPECT_EQ(result, 0) << r.why;
    EXPECT_EQ(got.substr(0, r.value.size()), r.value) << r.why;
    // For the 3-byte abc the other 13 bytes must still be 0x55. A changed fourth byte would mean
    // that the padding of the odd-length field had been copied too.
    EXPECT_EQ(got.substr(r.value.size()), std::string(16 - r.value.size(), '\x55')) << r.why;
  }
}

TEST_F(field_read, one_host_read_per_field_once_the_address_is_known) {
  std::int16_t result = 0;
  // This read gets the record's address worked out, and its cost is left out because counting
  // starts only after it.
  read(3, result);
  count_reads();
  read(6, result);
  EXPECT_EQ(reads(), 1u);
  EXPECT_EQ(dict.current_record[1], 1) << "gfield changes no current record";
}

// A protected field returns the negated number of the upasswd record that protects it, so field 4,
// protected by the third record, gives -3. Protection comes before the marker: with -1 current,
// field 4 still gives -3 and 0x8000, while unprotected fields give 0 and zeros.
TEST_F(field_read, protected_fields_and_the_no_record_marker_give_empty_values) {
  const struct {
    std::int32_t current;
    std::int16_t field, result;
    std::string value;
    const char* why;
  } rows[] = {
      {1, 2, -1, std::string(2, '\0'), "protected by the first upasswd record"},
      {1, 4, -3, bytes16(static_cast<std::int16_t>(0x8000)), "type 3 protected: 0x8000"},
      {1, 6, 0, "hi yo", "a blank password protects nothing"},
      {0, 2, -1, std::string(2, '\0'), "protection is told before the record is read"},
      {-1, 4, -3, bytes16(static_cast<std::int16_t>(0x8000)), "marker and protection"},
      {-1, 6, 0, std::string(5, '\0'), "marker: zeros of the field's size"},
      {-1, 3, 0, std::string(4, '\0'), "marker on an int32"},
      {-1, 1, 0, std::string(3, '\0'), "marker on an odd size"},
  };
  ASSERT_EQ(dict.read_protect[2], 1);
  ASSERT_EQ(dict.read_protect[4], 3);
  for (const auto& r : rows) {
    rloc(1, r.current);
    count_reads();
    std::int16_t result = 99;
    std::string got = read(r.field, result);
    EXPECT_EQ(result, r.result) << r.why;
    EXPECT_EQ(got.substr(0, r.value.size()), r.value) << r.why;
    EXPECT_EQ(got.substr(r.value.size()), std::string(16 - r.value.size(), '\x55')) << r.why;
    // Only field 6 with record 1 current needs data from the file. The other rows must be answered
    // from the dictionary and the current record number alone.
    if (r.result != 0 || r.current == -1) {
      EXPECT_EQ(reads(), 0u) << r.why;
    }
  }
}

TEST_F(field_read, bad_field_numbers_and_no_current_record) {
  char buffer[16];
  EXPECT_REPORT(gfield(12, buffer), "illegal field number *gfield*", 12);
  EXPECT_NE(logged().find("Calling function: uerror"), std::string::npos);
  EXPECT_REPORT(gfield(-1, buffer), "illegal field number *gfield*", -1);
  // Field 0 is not stopped as an illegal field number, as -1 and 12 are; the report comes from
  // loc, which refuses the record type.
  EXPECT_REPORT(gfield(0, buffer), "loc (invalid record type number)", 0);
  // After a search that found nothing the current record is 0: the word read refuses it.
  ASSERT_EQ(access(1, "zzz"), -2);
  // The offset counts 2-byte words from 1: words 1-2 come before the fields, K takes 3-4 with its
  // padding and I16 takes 5, so the 4-byte I32 starts at word 6.
  EXPECT_REPORT(gfield(3, buffer), "gett (rnum=1, offset=6, words=2)", -4);
}

}  // namespace
