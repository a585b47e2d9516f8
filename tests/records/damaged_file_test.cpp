// Files damaged at random, the same way on every run: whatever record access
// makes of them, it ends normally or through a reporter, never by a crash or
// (under the sanitizers) a read outside a buffer.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/reporting.h"
#include "records/field_size.h"
#include "records/keyed_access.h"
#include "records/sequential_access.h"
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
  char buffer[KEY_MAX + 2] = "k1k4k5";
  for (std::int16_t r = 1; r <= dict.NREC; ++r) {
    access(r, buffer);
    access(r, buffer + 2);
    for (std::int16_t mode : {SEQ_FIRST, SEQ_NEXT, SEQ_LAST, SEQ_PREVIOUS}) seqacc(r, mode);
  }
  for (std::int16_t f = 1; f <= dict.NFLD && f < 40; ++f) {
    std::vector<char> value(static_cast<std::size_t>(std::max<int>(field_size(f), 0)) + 2);
    gfield(f, value.data());
  }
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

}  // namespace
