// A run stopped at any point, by kill -9 or by signals, and then run again
// gives the file a whole run gives; signals wait while the table is written.
#include <string>
#include <vector>

#include "idxfix_fixture.h"

namespace {

using namespace kesta_test;

// A table of four pieces of 65536 slots, with keys in each.
std::string large_source() {
  std::string records;
  for (int n = 1; n <= 60; ++n)
    records += std::string(n == 1 ? "" : ", ") + "{\"fields\": {\"NO\": " + std::to_string(n * 7919) + "}}";
  // 200003 slots make three full pieces (3 * 65536 = 196608) and a last one of 3395, so a kill on
  // the third visit to "piece" still falls inside a table of four.
  return R"({"header": {"hash_slots": 200003}, "record_types": [{"name": "ITEM", "key_field": "NO",
    "records": [)" + records + R"(]}], "fields": [{"name": "NO", "record_type": "ITEM", "type": 4}]})";
}

class stop : public ::testing::Test {
 protected:
  void SetUp() override {
    // The converted file still needs IDXFIX: its table differs from the one a whole run writes,
    // which lets the tests tell an untouched file from a mended one.
    build_in_order(file, large_source(), byte_order::both);
    convert(dir.path(), "file.db");
    converted = read_bytes(file);
    // The reference run works on a copy in its own folder, so `file` is still the converted one
    // when a test body starts.
    write_bytes(whole_dir / "file.db", converted);
    child_result r = run_idxfix(whole_dir.path(), "file.db");
    ASSERT_EQ(r.status, 0) << r.err;
    whole = read_bytes(whole_dir / "file.db");
  }

  // `dir` must stay declared before `file`, whose initializer uses it: members are initialized in
  // order of declaration.
  temp_dir dir{"kesta_idxfix"}, whole_dir{"kesta_idxfix_whole"};
  fs::path file = dir / "file.db";
  std::vector<std::uint8_t> converted, whole;
};

TEST_F(stop, a_kill_at_any_point_is_mended_by_running_again) {
  const struct {
    const char* at;
    int count;
    bool changed;   // some of the table was written before the kill
  } rows[] = {{"read", 1, false}, {"piece", 1, true}, {"piece", 2, true}, {"piece", 3, true}, {"synced", 1, true}};
  for (const auto& row : rows) {
    const std::string why = std::string(row.at) + " #" + std::to_string(row.count);
    // The row before left the file mended; without this reset the kill would hit a finished table.
    write_bytes(file, converted);
    child_result r = run_idxfix(dir.path(), "file.db",
                                std::string("IDXFIX_STOP_AT=") + row.at + " IDXFIX_STOP_COUNT=" + std::to_string(row.count),
                                idxfix_variant);
    // The shell reports death by signal N as 128 + N, and SIGKILL is 9.
    EXPECT_EQ(r.status, 128 + 9) << why << "\n" << r.err;
    const std::vector<std::uint8_t> killed = read_bytes(file);
    EXPECT_EQ(killed != converted, row.changed) << why;
    // Even a half-written table leaves all the bytes outside it as they were.
    EXPECT_EQ(parts_of(killed).rest, parts_of(converted).rest) << why;
    r = run_idxfix(dir.path(), "file.db");
    EXPECT_EQ(r.status, 0) << why << "\n" << r.err;
    EXPECT_EQ(read_bytes(file), whole) << why;
  }
}

TEST_F(stop, signals_while_the_table_is_written_wait_for_it) {
  // The signals have no visit count: all four are raised again at each visit to "piece".
  child_result r = run_idxfix(dir.path(), "file.db", "IDXFIX_SIGNAL_AT=piece", idxfix_variant);
  EXPECT_GT(r.status, 128) << r.err;
  EXPECT_EQ(r.out, "");
  // The shell may name the signal after the program's own line.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "IDXFIX: stopped by a signal: the hash table of file.db was finished and put on the disk first "
            "(should a run ever stop half-way, running IDXFIX file.db again mends the table)\n");
  EXPECT_EQ(read_bytes(file), whole);
}

TEST_F(stop, signals_while_the_records_are_read_stop_before_any_write) {
  child_result r = run_idxfix(dir.path(), "file.db", "IDXFIX_SIGNAL_AT=read", idxfix_variant);
  EXPECT_GT(r.status, 128) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "IDXFIX: stopped by a signal before anything was written: file.db is as it was\n");
  EXPECT_EQ(read_bytes(file), converted);
}

TEST_F(stop, an_ignored_signal_stops_nothing) {
  // An empty trap ignores the signals, and an ignored signal stays ignored across exec, so IDXFIX
  // starts with all four ignored and has to leave them so.
  child_result r = run_in(dir.path(), "trap '' INT HUP TERM PIPE; " + shell_quoted(idxfix_variant) + " file.db",
                          "IDXFIX_SIGNAL_AT=read");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(file), whole);
}

}  // namespace
