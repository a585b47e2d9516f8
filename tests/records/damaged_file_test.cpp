// Files damaged at random, the same way on every run: whatever record access
// makes of them, it ends normally or through a reporter, never by a crash or
// (under the sanitizers) a read outside a buffer.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/reporting.h"
#include "records/record_position.h"
#include "records_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

const char* const sample_source = R"({"header": {"hash_slots": 11},
  "record_types": [
    {"name": "A", "key_field": "KA", "per_extent": 3, "records": [
      {"fields": {"KA": "k1", "T": "odd"}, "status": 32768},
      {"number": 4, "fields": {"KA": "k4", "T": "x"}, "deleted_before": 2},
      {"number": 2, "free": true}, {"number": 6, "free": true},
      {"number": 5, "fields": {"KA": "k5"}, "check": 0}]},
    {"name": "B", "records": [{"fields": {"W": 12345678}}, {"fields": {"W": 2}}]}],
  "fields": [{"name": "KA", "record_type": "A", "type": 5, "length": 2},
             {"name": "T", "record_type": "A", "type": 5, "length": 3},
             {"name": "W", "record_type": "B", "type": 4},
             {"name": "E", "record_type": "B", "type": 3}],
  "links": [{"type_a": "A", "type_b": "B"}]})";

// Every operation on every record type and field the file claims to have.
void use_everything() {
  db_open("file.db", 0);
  use_every_record_operation();
  terminate(99);   // the same status as a report: only a crash differs
}

class damaged_file : public records_test {};

TEST_F(damaged_file, random_damage_ends_in_a_report_or_normally) {
  build_db(db_path(), sample_source);
  const auto good = read_bytes(db_path());
  std::mt19937 random(1986);
  for (int round = 0; round < 150; ++round) {
    auto bytes = good;
    int changes = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < changes; ++c) {
      // Mostly the header, descriptors, schema and hash table.
      std::size_t limit = random() % 10 < 7 ? std::min<std::size_t>(bytes.size(), 2048) : bytes.size();
      bytes[random() % limit] = static_cast<std::uint8_t>(random());
    }
    write_bytes(db_path(), bytes);
    write_text(dir / "errlog", "");
    EXPECT_EXIT(use_everything(), ::testing::ExitedWithCode(99), "") << "round " << round;
  }
}


// Where a file may be cut: every boundary of the header's values and volume
// entries, of each descriptor's values, of the schema tables and their
// entries, of the text area's sizes, names, texts and blocks, and of the hash
// table and data area, one byte either side of each.
std::vector<long> boundaries(const std::vector<std::uint8_t>& file) {
  const long nrec = int16_at(file, HDR_NREC), nfld = int16_at(file, HDR_NFLD),
             nlink = int16_at(file, HDR_NLINK);
  std::vector<long> at = {0, HDR_NREC, HDR_NFLD, HDR_NLINK, HDR_HTLSTRT, HDR_HTLEND, HDR_HTLTH,
                          HDR_SDAREA, HDR_VALUES};
  for (long v = 0; v <= VOLUME_COUNT; ++v) at.push_back(HDR_VOLUMES + VOLUME_ENTRY_SIZE * v);
  for (long r = 1; r <= nrec; ++r)
    for (long offset : {DESC_NEXT_RECORD, DESC_PER_EXTENT, DESC_FREE_HEAD, DESC_EXTENT_START,
                        DESC_EXTENT_VOLUME, DESCRIPTOR_SIZE})
      at.push_back(descriptor_position(r) + offset);
  const long schema = schema_start(nrec);
  at.push_back(schema + 2 * (nrec + 1));
  at.push_back(schema + 4 * (nrec + 1));
  for (long l = 0; l <= nlink + 1; ++l) at.push_back(link_table_position(nrec) + LINK_ENTRY_SIZE * l);
  for (long f = 0; f <= nfld + 1; ++f)
    at.push_back(field_table_position(nrec, nlink) + FIELD_ENTRY_SIZE * f);
  const long x = text_area_x(nrec, nfld, nlink), y = text_area_y(nrec, nfld, nlink);
  for (long f = 0; f <= nfld; ++f) at.push_back(field_names_position(x) + FIELD_NAME_WIDTH * f);
  for (long r = 0; r <= nrec; ++r)
    at.push_back(record_texts_position(x, nfld) + RECORD_TEXT_WIDTH * r);
  const long strings = int16_at(file, y), names = int16_at(file, y + 2);
  for (long b : {x + 2, y + 2, y + 4, y + 4 + strings, y + 4 + strings + names}) at.push_back(b);
  std::int32_t htlstrt, htlend, sdarea;
  std::memcpy(&htlstrt, file.data() + HDR_HTLSTRT, 4);
  std::memcpy(&htlend, file.data() + HDR_HTLEND, 4);
  std::memcpy(&sdarea, file.data() + HDR_SDAREA, 4);
  for (long word : {htlstrt, htlstrt + SLOT_WORDS, htlend, sdarea}) at.push_back(2 * word);
  at.push_back(static_cast<long>(file.size()));
  std::vector<long> cuts;
  for (long b : at)
    for (long c : {b - 1, b, b + 1})
      if (c >= 0 && c <= static_cast<long>(file.size())) cuts.push_back(c);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

// What the library says of a file cut at `cut`: the start of the notes of
// the open's report, or "" when the open goes through.
std::string open_report(const std::vector<std::uint8_t>& file, long cut) {
  const long nrec = int16_at(file, HDR_NREC), nfld = int16_at(file, HDR_NFLD),
             nlink = int16_at(file, HDR_NLINK);
  const long x = text_area_x(nrec, nfld, nlink), y = text_area_y(nrec, nfld, nlink);
  const long strings_end = y + 4 + int16_at(file, y);
  const long names_end = strings_end + int16_at(file, y + 2);
  const std::string file_db = "Data base file file.db is too short for its ";
  const std::string size = "(" + std::to_string(cut) + " bytes, ";
  if (cut < HEADER_SIZE) return file_db + "header " + size.substr(0, size.size() - 2) + ")";
  if (cut < x) return file_db + "schema " + size + "the schema ends at byte " + std::to_string(x) + ")";
  if (cut < y + 4)
    return file_db + "text area " + size + "the text sizes end at byte " + std::to_string(y + 4) + ")";
  if (cut < strings_end)
    return file_db + "field string block " + size + "the block ends at byte " +
           std::to_string(strings_end) + ")";
  if (cut < names_end)
    return file_db + "record-type name block " + size + "the block ends at byte " +
           std::to_string(names_end) + ")";
  return "";
}

// A file cut at any boundary: the open reports the part that is missing;
// past the texts it opens, and record access then either goes through or
// ends with the read report of the first word it finds missing.
TEST_F(damaged_file, cut_at_every_boundary) {
  build_db(db_path(), sample_source);
  const auto whole = read_bytes(db_path());
  const auto cuts = boundaries(whole);
  ASSERT_GT(cuts.size(), 100u);
  int opened = 0, read_failed = 0;
  for (long cut : cuts) {
    write_bytes(db_path(), std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
    write_text(dir / "errlog", "");
    const std::string expected = open_report(whole, cut);
    EXPECT_EXIT(
        {
          db_open("file.db", LOAD_ALL_TEXTS);
          use_every_record_operation();
          terminate(99);   // the status of a report: the log tells them apart
        },
        ::testing::ExitedWithCode(99), "")
        << "cut at " << cut;
    const std::string log = logged();
    if (!expected.empty()) {
      EXPECT_NE(log.find("Notes: " + expected), std::string::npos) << "cut at " << cut << ":\n" << log;
      continue;
    }
    ++opened;
    if (log.empty()) continue;
    ++read_failed;
    EXPECT_NE(log.find("Calling function: error"), std::string::npos) << "cut at " << cut << ":\n" << log;
    EXPECT_NE(log.find("Notes: (dread) fd: "), std::string::npos) << "cut at " << cut << ":\n" << log;
  }
  EXPECT_GT(opened, 5);
  EXPECT_GT(read_failed, 0);
  EXPECT_LT(read_failed, opened);   // the whole file, at least, goes through
}


// Free chains that loop (2 -> 3 -> 2, and a record pointing at itself as
// the head): a walk passes over free records without following the chain,
// so it ends, on the records in use.
TEST_F(damaged_file, free_chains_that_loop_are_not_followed) {
  open_db(R"({"record_types": [
    {"name": "A", "per_extent": 4, "records": [
      {"number": 2, "free": true, "next_free": 3}, {"number": 3, "free": true, "next_free": 2},
      {"number": 4, "fields": {"V": 4}}], "free_head": 2},
    {"name": "B", "records": [{"number": 1, "free": true, "next_free": 1}], "free_head": 1}],
    "fields": [{"name": "V", "record_type": "A", "type": 1}]})");
  std::int32_t current = 0;
  EXPECT_EQ(seqacc(1, SEQ_FIRST), 0);
  loc(1, current);
  EXPECT_EQ(current, 4);
  EXPECT_EQ(seqacc(1, SEQ_NEXT), -1);
  EXPECT_EQ(seqacc(1, SEQ_PREVIOUS), -1);
  EXPECT_EQ(seqacc(2, SEQ_FIRST), -1);
  EXPECT_EQ(seqacc(2, SEQ_LAST), -1);
}


// Values just past what the layout allows, or pointing outside the file:
// each ends in the report of the operation that meets it.
TEST_F(damaged_file, values_past_their_limits_end_in_a_report) {
  build_db(db_path(), sample_source);
  const auto good = read_bytes(db_path());
  const long nrec = int16_at(good, HDR_NREC);
  const long key_table = schema_start(nrec), length_table = key_table + 2 * (nrec + 1);
  const long field_1 = field_table_position(nrec, int16_at(good, HDR_NLINK)) + FIELD_ENTRY_SIZE;
  const long a = descriptor_position(1), b = descriptor_position(2);
  const auto find_k1 = [] { access(1, "k1"); };
  const struct {
    const char* why;
    long at;
    int width;            // bytes patched: 1, 2 or 4
    std::int32_t value;
    std::function<void()> use;
    const char* notes;    // the start of the notes
    int status;
  } rows[] = {
      {"key field one past NFLD", key_table + 2, 2, 5, find_k1, "access (rnum=1, key field=5, key length=0)", -1},
      {"key field negative", key_table + 2, 2, -1, find_k1, "access (rnum=1, key field=-1, key length=0)", -1},
      {"key one byte longer than the key buffer", field_1 + FLD_LENGTH, 2, KEY_MAX + 1, find_k1,
       "access (rnum=1, key field=1, key length=257)", -1},
      {"no hash slots", HDR_HTLTH, 4, 0, find_k1, "key_hash (HTLTH 0)", 1},
      {"hash table past the end of the file", HDR_HTLSTRT, 4, 0x100000, find_k1, "(hcheck) HTLEND ", 1},
      {"record length 0", length_table + 2, 2, 0, [] { seqacc(1, SEQ_FIRST); },
       "gett (rnum=1, offset=1, words=1)", -3},
      {"extent past the end of the file", b + DESC_EXTENT_START, 4, 0x7000, [] { seqacc(2, SEQ_FIRST); },
       "(dread) fd: ", 0},
      {"volume one past the volume table", b + DESC_EXTENT_VOLUME, 1, VOLUME_COUNT,
       [] { seqacc(2, SEQ_FIRST); }, "recphys", -3},
      {"next record number past the ten extents", a + DESC_NEXT_RECORD, 4, 10 * 3 + 2,
       [] { seqacc(1, SEQ_LAST); }, "recphys", -2},
      {"records per extent 0", a + DESC_PER_EXTENT, 4, 0, [] { seqacc(1, SEQ_FIRST); }, "recphys", -2},
  };
  for (const auto& row : rows) {
    auto bytes = good;
    std::memcpy(bytes.data() + row.at, &row.value, static_cast<std::size_t>(row.width));
    write_bytes(db_path(), bytes);
    write_text(dir / "errlog", "");
    EXPECT_EXIT((db_open("file.db", 0), row.use(), terminate(0)), ::testing::ExitedWithCode(99), "")
        << row.why;
    const std::string log = logged();
    const std::string status = "  Status: " + std::to_string(row.status);
    EXPECT_TRUE(log.find(status + "\n") != std::string::npos ||
                log.find(status + "\r\n") != std::string::npos)
        << row.why << "\n" << log;
    EXPECT_NE(log.find(std::string("Notes: ") + row.notes), std::string::npos) << row.why << "\n" << log;
    EXPECT_EQ(log.find("***", log.find("***") + 3), std::string::npos) << row.why << ": one entry";
  }
}

}  // namespace
