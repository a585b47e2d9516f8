// The pieces of the rebuild between the file and the table, on a database
// of our builder: where each record lies, the stream of records piece by
// piece, the duplicate-key search in one pass and in several, and the table
// written only where it differs. A fault in any of them shows in a
// program's output only as a wrong table or a wrong refusal, long after.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/layout.h"
#include "platform/host_handles.h"
#include "reindex/duplicate_keys.h"
#include "reindex/record_stream.h"
#include "reindex/reindex_errors.h"
#include "reindex/reindex_layout.h"
#include "reindex/table_file.h"
#include "reindex/table_write.h"
#include "support/db_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// CUST: 10 records of 3 an extent, a 5-byte text key, record 6 free; NOTE
// is not keyed; CODE: 9 records of 4 an extent, an int16 key.
std::string cust_key(int n) { return "C" + std::to_string(1000 + n * 7); }

std::string source() {
  std::string cust, code;
  for (int n = 1; n <= 10; ++n)
    cust += std::string(n == 1 ? "" : ", ") + "{\"number\": " + std::to_string(n) +
            (n == 6 ? ", \"free\": true}" : ", \"fields\": {\"K\": \"" + cust_key(n) + "\"}}");
  for (int n = 1; n <= 9; ++n)
    code += std::string(n == 1 ? "" : ", ") + "{\"number\": " + std::to_string(n) +
            ", \"fields\": {\"C\": " + std::to_string(n * 11) + "}}";
  return R"({"header": {"hash_slots": 31}, "record_types": [
    {"name": "CUST", "key_field": "K", "per_extent": 3, "records": [)" + cust + R"(]},
    {"name": "NOTE", "records": [{"fields": {"T": "x"}}]},
    {"name": "CODE", "key_field": "C", "per_extent": 4, "records": [)" + code + R"(]}],
   "fields": [{"name": "K", "record_type": "CUST", "type": 5, "length": 5},
              {"name": "T", "record_type": "NOTE", "type": 5, "length": 4},
              {"name": "C", "record_type": "CODE", "type": 1}]})";
}

class reindex_pieces : public testing::Test {
 protected:
  reindex_pieces() { build_db(path(), source()); }
  ~reindex_pieces() override { close(); }

  fs::path path() const { return dir / "file.db"; }

  // The file opened for reading and writing, and its layout.
  const table_file& open() {
    close();
    handle_ = host_open_native(path().c_str(), HOST_O_RDWR | HOST_O_BINARY, 0);
    EXPECT_GE(handle_, 0);
    file_ = std::make_unique<table_file>(handle_, host_handle_size(handle_));
    layout_ = read_reindex_layout(*file_);
    return *file_;
  }
  void close() {
    file_.reset();
    if (handle_ >= 0) host_close(handle_);
    handle_ = -1;
  }
  const reindex_layout& layout() const { return layout_; }

  // The key bytes of record n of type t, as the file holds them.
  std::string key_of(const keyed_type& t, std::int64_t n) const {
    std::string key(static_cast<std::size_t>(t.key_bytes), '\0');
    file_->read_at(t.record_byte(n) + 2 * (REC_KEY - 1), key.data(), key.size());
    return key;
  }

  // Every pass of the duplicate search over the whole file, with a set of
  // `entries` entries.
  std::int64_t search_duplicates(std::size_t entries, int* passes = nullptr) {
    std::vector<std::uint8_t> space(entries * 6);
    duplicate_finder finder(*file_, layout_, space);
    if (passes != nullptr) *passes = finder.passes();
    for (int pass = 0; pass < finder.passes(); ++pass) {
      finder.begin_pass(pass);
      stream_records(*file_, layout_,
                     [&](const keyed_type& t, std::int64_t first, const std::uint8_t* records, std::int64_t count) {
                       finder.enter_piece(t, first, records, count);
                     },
                     [](std::int64_t) { return true; });
    }
    EXPECT_FALSE(finder.overflowed());
    return finder.keys();
  }

  temp_dir dir{"kesta_reindex"};
  int handle_ = -1;
  std::unique_ptr<table_file> file_;
  reindex_layout layout_;
};

// The keyed types in record-type order, their ordinals one after the
// other, and record n of each where the builder put it (extent by extent).
TEST_F(reindex_pieces, each_keyed_record_is_found_where_it_lies) {
  open();
  ASSERT_EQ(layout().types.size(), 2U);
  const keyed_type& cust = layout().types[0];
  const keyed_type& code = layout().types[1];
  EXPECT_EQ(cust.record_type, 1);
  EXPECT_EQ(code.record_type, 3);
  EXPECT_EQ(cust.records, 10);
  EXPECT_EQ(code.records, 9);
  EXPECT_EQ(cust.key_bytes, 5);
  EXPECT_EQ(code.key_bytes, 2);
  EXPECT_EQ(layout().keyed_records(), 19);
  for (std::int64_t ordinal : {0, 9, 10, 18})
    EXPECT_EQ(layout().type_of_ordinal(ordinal).record_type, ordinal < 10 ? 1 : 3) << ordinal;
  EXPECT_EQ(layout().label(3), "record type 3 (CODE)");
  for (int n = 1; n <= 10; ++n) {
    if (n == 6) continue;   // free
    EXPECT_EQ(key_of(cust, n), cust_key(n)) << "CUST record " << n;
  }
  for (int n = 1; n <= 9; ++n) {
    const std::string key = key_of(code, n);
    std::int16_t value;
    std::memcpy(&value, key.data(), 2);
    EXPECT_EQ(value, n * 11) << "CODE record " << n;
  }
}

// Every allocated record once, in order, each piece within one extent and
// holding the bytes at the record's place; a stop after the first piece
// reads no more.
TEST_F(reindex_pieces, the_stream_gives_every_record_once_and_stops_when_told) {
  open();
  std::vector<std::pair<int, std::int64_t>> seen;
  std::int64_t last_done = 0;
  ASSERT_TRUE(stream_records(
      *file_, layout(),
      [&](const keyed_type& t, std::int64_t first, const std::uint8_t* records, std::int64_t count) {
        EXPECT_EQ((first - 1) / t.per_extent, (first + count - 2) / t.per_extent) << "a piece crosses an extent";
        for (std::int64_t i = 0; i < count; ++i) {
          seen.emplace_back(t.record_type, first + i);
          std::vector<std::uint8_t> there(static_cast<std::size_t>(t.record_bytes));
          file_->read_at(t.record_byte(first + i), there.data(), there.size());
          EXPECT_EQ(std::memcmp(there.data(), records + i * t.record_bytes, there.size()), 0)
              << "record " << first + i << " of type " << t.record_type;
        }
      },
      [&](std::int64_t done) {
        EXPECT_GT(done, last_done);
        last_done = done;
        return true;
      }));
  std::vector<std::pair<int, std::int64_t>> expected;
  for (int n = 1; n <= 10; ++n) expected.emplace_back(1, n);
  for (int n = 1; n <= 9; ++n) expected.emplace_back(3, n);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(last_done, 19);

  int pieces = 0;
  EXPECT_FALSE(stream_records(
      *file_, layout(), [&](const keyed_type&, std::int64_t, const std::uint8_t*, std::int64_t) { ++pieces; },
      [](std::int64_t) { return false; }));
  EXPECT_EQ(pieces, 1);
}

// Distinct keys pass in one pass and in several; the key of one record
// copied into another of its type is found whichever pass it falls in, and
// the refusal names both records. A free record's key counts for nothing.
TEST_F(reindex_pieces, duplicate_keys_are_found_in_one_pass_and_in_several) {
  open();
  int passes = 0;
  EXPECT_EQ(search_duplicates(64, &passes), 18);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(search_duplicates(8, &passes), 18);
  EXPECT_GT(passes, 1);

  const keyed_type cust = layout().types[0];
  const std::string second = key_of(cust, 2);
  // The free record 6 takes record 2's key: still no duplicate.
  file_->write_at(cust.record_byte(6) + 2 * (REC_KEY - 1), second.data(), second.size());
  EXPECT_EQ(search_duplicates(64), 18);
  file_->write_at(cust.record_byte(8) + 2 * (REC_KEY - 1), second.data(), second.size());
  for (std::size_t entries : {64, 8}) {
    SCOPED_TRACE(entries);
    try {
      search_duplicates(entries);
      ADD_FAILURE() << "no refusal";
    } catch (const reindex_refusal& refusal) {
      EXPECT_STREQ(refusal.what(),
                   "records 2 and 8 of record type 1 (CUST) have the same key: a search could only find the first");
    }
  }
}

// Past the end of the file a read gives zeros and says how much was there.
TEST_F(reindex_pieces, a_read_past_the_end_gives_zeros) {
  const table_file& file = open();
  std::vector<std::uint8_t> bytes(16, 0xAA);
  EXPECT_EQ(file.read_at(file.size() - 4, bytes.data(), bytes.size()), 4U);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()), std::vector<std::uint8_t>(12, 0));
}

// A table equal to the file's is not written at all; one slot changed is
// written, and the rest of the file is as it was.
TEST_F(reindex_pieces, only_a_table_that_differs_is_written) {
  const table_file& file = open();
  std::vector<std::uint8_t> table(static_cast<std::size_t>(layout().slots) * SLOT_SIZE);
  file.read_at(layout().table_byte, table.data(), table.size());
  const std::vector<std::uint8_t> before = read_bytes(path());
  bool written = true;
  std::int64_t progress = 0;
  write_table(file, layout(), table, [&](std::int64_t done) { progress = done; }, written);
  EXPECT_FALSE(written);
  EXPECT_EQ(progress, layout().slots);
  EXPECT_EQ(read_bytes(path()), before);

  table[SLOT_SIZE * 5] ^= 0x40;
  write_table(file, layout(), table, [](std::int64_t) {}, written);
  EXPECT_TRUE(written);
  std::vector<std::uint8_t> expected = before;
  expected[static_cast<std::size_t>(layout().table_byte) + SLOT_SIZE * 5] ^= 0x40;
  EXPECT_EQ(read_bytes(path()), expected);
}

}  // namespace
