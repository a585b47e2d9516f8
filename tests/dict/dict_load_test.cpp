// What the load builds: field ranges, trimmed texts, and the empty texts a
// damaged text area gets instead of anything undefined.
#include <string>

#include "dict_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

class dict_load_test : public dict_test {};

TEST_F(dict_load_test, field_range_spans_spread_fields_and_empty_types) {
  build_db(dir / "file.db", three_types);
  db_open("file.db", 0);
  ASSERT_EQ(dict.field_range.size(), 4u);
  EXPECT_EQ(dict.field_range[1].first, 1);   // CUST: 1, 3, 5
  EXPECT_EQ(dict.field_range[1].last, 5);
  EXPECT_EQ(dict.field_range[2].first, 2);   // ORDER: 2, 4
  EXPECT_EQ(dict.field_range[2].last, 4);
  EXPECT_EQ(dict.field_range[3].first, 0);   // EMPTY has no fields
  EXPECT_EQ(dict.field_range[3].last, 0);
}

TEST_F(dict_load_test, field_range_passes_over_fields_of_no_valid_type) {
  build_db(dir / "file.db", three_types);
  // Field 5 (CITY) names record type 9; field 1 names record type 0.
  const long fields = field_table_position(3, 1);
  patch_int16(dir / "file.db", fields + FIELD_ENTRY_SIZE * 5, 9);
  patch_int16(dir / "file.db", fields + FIELD_ENTRY_SIZE * 1, 0);
  db_open("file.db", 0);
  EXPECT_EQ(dict.field_range[1].first, 3);
  EXPECT_EQ(dict.field_range[1].last, 3);
  EXPECT_EQ(dict.field_range[0].first, 1);   // type 0 is a valid index and gets its range
}

TEST_F(dict_load_test, no_record_types) {
  build_db(dir / "file.db", R"({})");
  db_open("file.db", LOAD_ALL_TEXTS);
  EXPECT_EQ(dict.NREC, 0);
  EXPECT_TRUE(dict.desc_cache.empty());
  EXPECT_EQ(dict.record_names.entries.size(), 1u);
  EXPECT_EQ(dict.field_range.size(), 1u);
}

TEST_F(dict_load_test, fixed_width_texts_are_trimmed) {
  const std::string full(44, 'W');
  build_db(dir / "file.db", R"({
    "record_types": [{"name": "A", "text": "Cust omers"}, {"name": "B", "text": "0123456789abcdef"},
                     {"name": "C", "text": "    "}, {"name": "D", "text": "Z\u0000\u0000"}],
    "fields": [{"name": "AB CD", "record_type": 1, "type": 1},
               {"name": ")" + full + R"(", "record_type": 1, "type": 1},
               {"name": "    ", "record_type": 1, "type": 1},
               {"name": "XY\u0000\u0000 ", "record_type": 1, "type": 1},
               {"name": "A\u0000B", "record_type": 1, "type": 1},
               {"name": "  lead", "record_type": 1, "type": 1},
               {"name": "\u0000", "record_type": 1, "type": 1}]})");
  db_open("file.db", LOAD_FIELD_NAMES | LOAD_RECORD_TEXTS);
  const char* const names[] = {"", "AB CD", full.c_str(), "", "XY", "A", "  lead", ""};
  for (int f = 1; f <= 7; ++f) EXPECT_STREQ(dict.field_names.entries[f], names[f]) << "field " << f;
  const char* const texts[] = {"", "Cust omers", "0123456789abcdef", "", "Z"};
  for (int r = 1; r <= 4; ++r) EXPECT_STREQ(dict.record_texts.entries[r], texts[r]) << "type " << r;
}

// Damaged text sizes and string blocks: the entries that cannot be filled
// soundly get the empty text; none is null or points outside its buffer.
TEST_F(dict_load_test, damaged_text_area_gives_empty_texts) {
  const long x = text_area_x(3, 5, 1), y = text_area_y(3, 5, 1);
  struct row {
    const char* why;
    long offset;
    std::int16_t value;
    int flags;
    std::vector<std::string> expected;   // entries 1..N of the table of `flags`
  };
  const row rows[] = {
      {"names size 0", x, 0, LOAD_FIELD_NAMES, {"", "", "", "", ""}},
      {"names size negative", x, -5, LOAD_FIELD_NAMES, {"", "", "", "", ""}},
      // CUSTNO (7) and ORDNO (6) fit 13; NAME (5) would need 18; CITY too.
      {"names size too small", x, 13, LOAD_FIELD_NAMES, {"CUSTNO", "ORDNO", "", "", ""}},
      {"texts size too small", x + 2, 10, LOAD_RECORD_TEXTS, {"Customers", "", ""}},
      // "Cust no\0Order no\0Name\0..." cut inside "Name": two strings left.
      {"string block short of strings", y, 19, LOAD_FIELD_STRINGS, {"Cust no", "Order no", "", "", ""}},
      {"string block size negative", y, -1, LOAD_FIELD_STRINGS, {"", "", "", "", ""}},
      {"record names after a negative block", y, -1, LOAD_RECORD_NAMES, {"", "", ""}},
      {"record name block short of strings", y + 2, 8, LOAD_RECORD_NAMES, {"CUST", "", ""}},
  };
  for (const auto& r : rows) {
    build_db(dir / "file.db", three_types);
    patch_int16(dir / "file.db", r.offset, r.value);
    db_open("file.db", r.flags);
    const text_table& table = r.flags == LOAD_FIELD_NAMES    ? dict.field_names
                              : r.flags == LOAD_RECORD_TEXTS ? dict.record_texts
                              : r.flags == LOAD_FIELD_STRINGS ? dict.field_strings
                                                              : dict.record_names;
    ASSERT_EQ(table.entries.size(), r.expected.size() + 1) << r.why;
    for (std::size_t i = 0; i < r.expected.size(); ++i) {
      ASSERT_NE(table.entries[i + 1], nullptr) << r.why;
      EXPECT_EQ(table.entries[i + 1], r.expected[i]) << r.why << ", entry " << i + 1;
    }
    TearDown();
  }
}

}  // namespace
