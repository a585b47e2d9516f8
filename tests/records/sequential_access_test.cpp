// Walking the records in use of a record type: first, next, previous, last.
#include <string>

#include "dict/dictionary.h"
#include "records/record_position.h"
#include "records/sequential_access.h"
#include "records_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// W: records 2, 3 and 5 in use, 1 and 4 free, 6 never written, next record 7.
// NONE: two free records and nothing in use.
const char* const walk_source = R"({
  "record_types": [
    {"name": "W", "per_extent": 8, "next_record": 7,
     "records": [{"number": 1, "free": true}, {"fields": {"X": 2}}, {"fields": {"X": 3}},
                 {"free": true}, {"fields": {"X": 5}}]},
    {"name": "NONE", "records": [{"free": true}, {"free": true}]}],
  "fields": [{"name": "X", "record_type": "W", "type": 1},
             {"name": "Y", "record_type": "NONE", "type": 1}]
})";

// Record type numbers follow the order in the source, and word 1 of a record in use holds its
// type.
constexpr std::int16_t W = 1, NONE = 2;

class sequential : public records_test {
 protected:
  void SetUp() override { open_db(walk_source); }
};

// Each row sets the current record with rloc, which takes 0, -1 and free records without
// complaint, then makes one move. A result of -1 must leave the current record as it was: from 5,
// SEQ_NEXT looks at record 6, finds it unused and stays at 5.
TEST_F(sequential, every_mode_from_every_kind_of_start) {
  const struct {
    std::int16_t type, mode;
    std::int32_t start;
    std::int16_t result;
    std::int32_t current;
    const char* why;
  } rows[] = {
      {W, SEQ_FIRST, 0, 0, 2, "first skips the free record 1"},
      {W, SEQ_FIRST, 5, 0, 2, "first does not depend on the current record"},
      {W, SEQ_NEXT, 2, 0, 3, "next of 2"},
      {W, SEQ_NEXT, 3, 0, 5, "next skips the free record 4"},
      {W, SEQ_NEXT, 1, 0, 2, "next from a free record"},
      {W, SEQ_NEXT, 5, -1, 5, "past the last: record 6 is not in use"},
      {W, SEQ_NEXT, 0, -1, 0, "no current record"},
      {W, SEQ_NEXT, -1, -1, -1, "the marker is no record either"},
      {W, SEQ_PREVIOUS, 5, 0, 3, "previous skips 4"},
      {W, SEQ_PREVIOUS, 2, -1, 2, "nothing before 2 is in use"},
      {W, SEQ_PREVIOUS, 0, -1, 0, "no current record"},
      {W, SEQ_LAST, 0, 0, 5, "last skips the unwritten record 6"},
      {W, 3, 2, -1, 2, "mode 3 is no mode"},
      {W, 0, 2, -1, 2, "mode 0"},
      {W, 6, 3, -1, 3, "mode 6"},
      {W, -1, 3, -1, 3, "negative mode"},
      {NONE, SEQ_FIRST, 0, -1, 0, "no record in use"},
      {NONE, SEQ_FIRST, 2, -1, 2, "none found: the current record stays"},
      {NONE, SEQ_LAST, 1, -1, 1, "last of none"},
  };
  for (const auto& r : rows) {
    rloc(r.type, r.start);
    EXPECT_EQ(seqacc(r.type, r.mode), r.result) << r.why;
    EXPECT_EQ(dict.current_record[r.type], r.current) << r.why;
  }
}

TEST_F(sequential, next_reads_the_descriptor_when_it_is_not_cached) {
  rloc(W, 2);
  // SEQ_NEXT loads the descriptor through the full read that also fetches the header values, hence
  // 3 reads and not the 2 of a plain gett.
  count_reads();
  EXPECT_EQ(seqacc(W, SEQ_NEXT), 0);
  EXPECT_EQ(dict.current_record[W], 3);
  EXPECT_EQ(reads(), 3u) << "header values, descriptor, word 1 of record 3";
}

// The first call leaves the descriptor cached, so the second begins with the record itself. When
// it finds nothing below the cached next record number, it reads the descriptor again in case
// records were added.
TEST_F(sequential, next_past_the_last_record_reads_the_descriptor_again) {
  rloc(W, 5);
  ASSERT_EQ(seqacc(W, SEQ_NEXT), -1);
  count_reads();
  EXPECT_EQ(seqacc(W, SEQ_NEXT), -1);
  EXPECT_EQ(reads(), 3u) << "word 1 of record 6, then header values and descriptor";

  // Another writer adds record 7: the second look at the descriptor finds it.
  std::int32_t address = 0;
  rloc(W, 7);
  recphys(W, 7, address);
  // Storing the type in word 1 marks record 7 as in use. Addresses count words, so the byte offset
  // is twice the address. The next record number must rise to 8 as well, because the walk stops
  // below it.
  patch16(2L * address, W);
  patch32(descriptor_position(W) + DESC_NEXT_RECORD, 8);
  rloc(W, 5);
  EXPECT_EQ(seqacc(W, SEQ_NEXT), 0);
  EXPECT_EQ(dict.current_record[W], 7);
}

// The calls to rloc in between only serve to find addresses to patch; first and last do not start
// from the current record. Each patch of the next record number must show in the very next call,
// although the descriptor is cached by then.
TEST_F(sequential, first_and_last_always_read_the_descriptor) {
  ASSERT_EQ(seqacc(W, SEQ_LAST), 0);
  ASSERT_EQ(dict.current_record[W], 5);
  // Another writer frees record 2 and adds record 6.
  std::int32_t address = 0;
  rloc(W, 6);
  recphys(W, 6, address);
  patch16(2L * address, W);
  rloc(W, 2);
  recphys(W, 2, address);
  patch16(2L * address, 0);
  EXPECT_EQ(seqacc(W, SEQ_LAST), 0);
  EXPECT_EQ(dict.current_record[W], 6);
  patch32(descriptor_position(W) + DESC_NEXT_RECORD, 6);
  EXPECT_EQ(seqacc(W, SEQ_LAST), 0);
  EXPECT_EQ(dict.current_record[W], 5) << "record 6 is past the next record number now";
  EXPECT_EQ(seqacc(W, SEQ_FIRST), 0);
  EXPECT_EQ(dict.current_record[W], 3) << "record 2 is free now";
  // With a next record number of 3 the search covers records 1 and 2. It fails, and the current
  // record stays at 3 from the call before.
  patch32(descriptor_position(W) + DESC_NEXT_RECORD, 3);
  EXPECT_EQ(seqacc(W, SEQ_FIRST), -1) << "only records 1 and 2 are allocated now, both free";
  EXPECT_EQ(dict.current_record[W], 3);
}

// There are two record types, so 3 and 0 lie just outside the range. A bad type ends the program
// with a report, unlike a bad mode, which returns -1.
TEST_F(sequential, invalid_record_type) {
  EXPECT_REPORT(seqacc(3, SEQ_FIRST), "seqacc (invalid record type number)", 0);
  EXPECT_NE(logged().find("Calling function: uerror"), std::string::npos);
  EXPECT_REPORT(seqacc(0, SEQ_NEXT), "seqacc (invalid record type number)", 0);
}

}  // namespace
