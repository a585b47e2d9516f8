// Files of every order, converted by byteflip and rebuilt by IDXFIX, against
// the files this machine writes for the same records: the hash table byte
// for byte, everything else as byteflip left it; then dbtool check is clean
// and the record layer's search finds every key.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/key_hash.h"
#include "idxfix_fixture.h"

namespace {

using namespace kesta_test;

// One record of the sources below: its number, its fields as JSON, and what
// the foreign file adds to its hash entry (deleted slots on its path, no
// entry, no check byte), which the rebuild must not keep.
struct record {
  int number;
  std::string fields;
  std::string foreign_extra;
  bool free = false;
};

std::string records_json(const std::vector<record>& records, bool foreign) {
  std::string json;
  // The foreign file lists them backwards: only record numbers give the order.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const record& r = records[foreign ? records.size() - 1 - i : i];
    json += std::string(json.empty() ? "" : ", ") + "{\"number\": " + std::to_string(r.number);
    json += r.free ? ", \"free\": true" : ", \"fields\": " + r.fields;
    if (foreign && !r.foreign_extra.empty()) json += ", " + r.foreign_extra;
    json += "}";
  }
  return "[" + json + "]";
}

// Customers keyed by a 5-byte text (odd: its last byte is hashed alone),
// items by an int32, codes by an int16, notes not keyed.
std::string shop_source(bool foreign) {
  std::vector<record> customers, items, codes;
  for (int n = 1; n <= 40; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "C%04d", n * 37 % 1000);
    std::string extra = n % 7 == 3 ? "\"deleted_before\": 2" : n % 7 == 5 ? "\"hash\": false" : n % 7 == 6 ? "\"check\": 0" : "";
    customers.push_back({n, std::string("{\"NO\": \"") + key + "\", \"NAME\": \"N" + std::to_string(n) + "\"}", extra,
                         n % 9 == 4});
  }
  customers.push_back({41, "{\"NO\": \"SETAB\"}", "", false});
  customers.back().fields = "{\"NO\": \"SETAB\"}, \"status\": 32768";
  for (int n = 1; n <= 12; ++n)
    items.push_back({n, "{\"INO\": " + std::to_string(n * 100003 - 600000) + "}", n == 2 ? "\"deleted_before\": 1" : "",
                     n == 5});
  for (int n = 1; n <= 8; ++n) codes.push_back({n, "{\"CODE\": " + std::to_string(n * 4099 - 20000) + "}", "", false});
  std::string hash_entries = foreign ? R"(, "hash_entries": [{"slot": 0, "record_type": 1, "check": 0, "record": -1},
                                                            {"slot": 190, "record_type": 2, "check": 7, "record": -1}])"
                                     : "";
  return R"({"header": {"hash_slots": 193}, "record_types": [
    {"name": "CUST", "key_field": "NO", "per_extent": 16, "records": )" + records_json(customers, foreign) + R"(},
    {"name": "ITEM", "key_field": "INO", "per_extent": 5, "records": )" + records_json(items, foreign) + R"(},
    {"name": "NOTE", "records": [{"fields": {"TEXT": "left alone"}}]},
    {"name": "CODE", "key_field": "CODE", "records": )" + records_json(codes, foreign) + R"(}],
   "fields": [{"name": "NO", "record_type": "CUST", "type": 5, "length": 5},
              {"name": "NAME", "record_type": "CUST", "type": 5, "length": 8},
              {"name": "INO", "record_type": "ITEM", "type": 4},
              {"name": "TEXT", "record_type": "NOTE", "type": 5, "length": 12},
              {"name": "CODE", "record_type": "CODE", "type": 1}])" + hash_entries + "}";
}
constexpr int SHOP_KEYS = 35 + 1 + 11 + 8;   // records in use of the keyed types

// Keys whose home is the last home slot of a table of `slots` (a hash is a
// multiple of 4, so in a table of 64 that is slot 60), enough of them that
// the last one wraps to slot 0. The tables end inside a word of 64 slots,
// at its end, and one past it, where the bitmap of used slots has its edges.
std::vector<std::string> wrapping_keys(int slots) {
  const std::string letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  auto key_of = [&](std::size_t i) { return std::string{'W', letters[i / 3844], letters[i / 62 % 62], letters[i % 62]}; };
  auto home_of = [&](const std::string& key) {
    return kesta::key_hash_slot(kesta::key_hash_value(1, key.data(), 4, kesta::byte_order_probe()), slots);
  };
  int last = 0;
  for (std::size_t i = 0; i < 20000; ++i) last = std::max(last, home_of(key_of(i)));
  std::vector<std::string> keys;
  for (std::size_t i = 0; keys.size() < static_cast<std::size_t>(slots - last + 1) && i < 200000; ++i)
    if (home_of(key_of(i)) == last) keys.push_back(key_of(i));
  return keys;
}

// Keys that wrap and `others` more, in a table of `slots`.
std::string keys_source(bool foreign, int slots, int others) {
  std::vector<record> records;
  int n = 0;
  for (const std::string& key : wrapping_keys(slots))
    records.push_back({++n, "{\"K\": \"" + key + "\"}", n == 2 ? "\"deleted_before\": 1" : "", false});
  for (int i = 0; i < others; ++i)
    records.push_back({++n, "{\"K\": \"Z" + std::to_string(100 + i) + "\"}", n % 3 == 0 ? "\"check\": 0" : "", false});
  return R"({"header": {"hash_slots": )" + std::to_string(slots) + R"(}, "record_types": [
    {"name": "W", "key_field": "K", "per_extent": 64, "records": )" + records_json(records, foreign) + R"(}],
    "fields": [{"name": "K", "record_type": "W", "type": 5, "length": 4}]})";
}
constexpr int WRAP_SLOTS = 11;
std::string wrap_source(bool foreign) { return keys_source(foreign, WRAP_SLOTS, 1); }
std::string wrap_64_source(bool foreign) { return keys_source(foreign, 64, 20); }
std::string wrap_65_source(bool foreign) { return keys_source(foreign, 65, 20); }
// All slots but one used: the duplicate check takes two passes.
std::string crowded_source(bool foreign) { return keys_source(foreign, 31, 28); }

struct source_case {
  const char* name;
  std::string (*source)(bool foreign);
  int keys;
};

const source_case sources[] = {
    {"shop: text, int32 and int16 keys, free records, deleted slots", shop_source, SHOP_KEYS},
    {"wrap: a probe that wraps from the last slot to the first", wrap_source, 2 + 1},
    {"wrap at a table of 64 slots", wrap_64_source, 5 + 20},
    {"wrap at a table of 65 slots", wrap_65_source, 2 + 20},
    {"crowded: one empty slot left", crowded_source, 2 + 28},
};

const struct {
  byte_order order;
  const char* name;
} orders[] = {{byte_order::bytes, "bytes"}, {byte_order::words, "words"}, {byte_order::both, "both"}};

class rebuild : public ::testing::Test {
 protected:
  temp_dir dir{"kesta_idxfix"};
  fs::path file = dir / "file.db";

  // The file this machine writes for the same records: clean hash entries.
  std::vector<std::uint8_t> native_of(const source_case& c) {
    temp_dir native_dir{"kesta_idxfix_native"};
    build_in_order(native_dir / "file.db", c.source(false));
    return read_bytes(native_dir / "file.db");
  }

  void expect_searchable(const source_case& c, const std::string& why) {
    child_result check = run_in(dir.path(), shell_quoted(dbtool_program) + " check file.db");
    EXPECT_EQ(check.status, 0) << why << "\n" << check.out;
    child_result probe = run_in(dir.path(), shell_quoted(key_probe_program), "DBPATH=" + shell_quoted(dir.path().string()));
    EXPECT_EQ(probe.status, 0) << why << "\n" << probe.out << probe.err;
    EXPECT_EQ(probe.out, std::to_string(c.keys) + " keys found\n") << why;
  }
};

TEST_F(rebuild, converted_files_of_every_order_get_the_table_written_here) {
  for (const source_case& c : sources) {
    const std::vector<std::uint8_t> native = native_of(c);
    for (const auto& o : orders) {
      const std::string why = std::string(c.name) + ", order " + o.name;
      build_in_order(file, c.source(true), o.order);
      convert(dir.path(), "file.db");
      const std::vector<std::uint8_t> converted = read_bytes(file);
      ASSERT_NE(parts_of(converted).table, parts_of(native).table) << why << ": the fixture shows nothing";

      child_result r = run_idxfix(dir.path(), "file.db");
      EXPECT_EQ(r.status, 0) << why << "\n" << r.err;
      EXPECT_EQ(r.out, "file.db: hash table rebuilt: " + std::to_string(c.keys) + " keyed records in " +
                           std::to_string(parts_of(native).table.size() / kesta::SLOT_SIZE) + " slots\n")
          << why;
      const std::vector<std::uint8_t> rebuilt = read_bytes(file);
      EXPECT_EQ(parts_of(rebuilt).table, parts_of(native).table) << why;
      EXPECT_EQ(parts_of(rebuilt).rest, parts_of(converted).rest) << why << ": a byte outside the table changed";
      expect_searchable(c, why);

      // A second run finds the table right and writes nothing.
      const auto stamp = fs::last_write_time(file);
      r = run_idxfix(dir.path(), "file.db");
      EXPECT_EQ(r.status, 0) << why << "\n" << r.err;
      EXPECT_NE(r.out.find("was already right"), std::string::npos) << why << "\n" << r.out;
      EXPECT_EQ(read_bytes(file), rebuilt) << why;
      EXPECT_EQ(fs::last_write_time(file), stamp) << why;
    }
  }
}

TEST_F(rebuild, the_wrapping_fixtures_wrap) {
  for (int i = 1; i <= 4; ++i) {
    const std::vector<std::uint8_t> table = parts_of(native_of(sources[i])).table;
    kesta::hash_slot first{};
    kesta::read_slot(table.data(), first);
    // The last of the keys that share the last home slot went round to slot 0.
    EXPECT_EQ(first.record_number, static_cast<std::int32_t>(wrapping_keys(static_cast<int>(table.size() / 6)).size()))
        << sources[i].name;
  }
}

TEST_F(rebuild, a_native_file_loses_its_deleted_slots_and_stray_entries) {
  const std::vector<std::uint8_t> native = native_of(sources[0]);
  build_in_order(file, shop_source(true));
  const std::vector<std::uint8_t> before = read_bytes(file);
  child_result r = run_idxfix(dir.path(), "file.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(parts_of(read_bytes(file)).table, parts_of(native).table);
  EXPECT_EQ(parts_of(read_bytes(file)).rest, parts_of(before).rest);
  expect_searchable(sources[0], "native");
}

// Thousands of allocated records, a few in use, a table of 11 slots: the
// keys in use are what the table must hold, and what the passes are for.
TEST_F(rebuild, a_small_table_with_many_free_records) {
  const std::string source = R"({"header": {"hash_slots": 11}, "record_types": [{"name": "A", "key_field": "K",
    "per_extent": 6000, "next_record": 5001, "records": [{"number": 3, "fields": {"K": 3}},
    {"number": 4000, "fields": {"K": 4}}, {"number": 5000, "fields": {"K": 5}}]}],
    "fields": [{"name": "K", "record_type": "A", "type": 1}]})";
  temp_dir native_dir{"kesta_idxfix_native"};
  build_in_order(native_dir / "file.db", source);
  build_in_order(file, source, byte_order::words);
  convert(dir.path(), "file.db");
  child_result r = run_idxfix(dir.path(), "file.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "file.db: hash table rebuilt: 3 keyed records in 11 slots\n");
  EXPECT_EQ(parts_of(read_bytes(file)).table, parts_of(read_bytes(native_dir / "file.db")).table);
}

TEST_F(rebuild, dbtool_reindex_is_the_same_rebuild) {
  const std::vector<std::uint8_t> native = native_of(sources[0]);
  build_in_order(file, shop_source(true), byte_order::both);
  convert(dir.path(), "file.db");
  child_result r = run_in(dir.path(), shell_quoted(dbtool_program) + " reindex file.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("file.db: hash table rebuilt"), std::string::npos) << r.out;
  EXPECT_EQ(parts_of(read_bytes(file)).table, parts_of(native).table);
  r = run_in(dir.path(), shell_quoted(dbtool_program) + " reindex file.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("was already right"), std::string::npos) << r.out;
}

TEST_F(rebuild, a_bare_name_is_looked_for_along_dbpath) {
  build_in_order(file, shop_source(true), byte_order::bytes);
  convert(dir.path(), "file.db");
  temp_dir elsewhere{"kesta_idxfix_cwd"};
  child_result r = run_idxfix(elsewhere.path(), "file.db", "DBPATH=" + shell_quoted(dir.path().string()));
  EXPECT_EQ(r.status, 0) << r.err;
  // Named by the path that was opened, as Linux writes it.
  EXPECT_NE(r.out.find(file.string() + ": hash table rebuilt"), std::string::npos) << r.out;
  expect_searchable(sources[0], "along DBPATH");
}

}  // namespace

namespace {

using namespace kesta_test;

// A file of 64 MiB or more shows its progress on a terminal only: records
// read, then slots written, each line ended before the outcome.
TEST(idxfix_progress, a_large_file_shows_its_progress_on_a_terminal_only) {
  temp_dir dir{"kesta_idxfix_progress"};
  build_in_order(dir / "big.db", R"({"header": {"hash_slots": 70001}, "record_types": [{"name": "A",
    "key_field": "K", "record_length": 16, "per_extent": 2200000, "next_record": 2200001,
    "records": [{"number": 7, "fields": {"K": 7}}, {"number": 2100000, "fields": {"K": 9}}]}],
    "fields": [{"name": "K", "record_type": "A", "type": 4}]})");
  ASSERT_GE(fs::file_size(dir / "big.db"), 64u << 20);
  child_result piped = run_idxfix(dir.path(), "big.db");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_NE(piped.out.find("already right (2 keyed records in 70001 slots)"), std::string::npos) << piped.out;

  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  fs::path out = folder_beside(dir.path(), "_tty");
  const std::string command = "cd " + shell_quoted(dir.path().string()) + " && " + idxfix_program + " big.db";
  child_result tty = run_child("script -qec " + shell_quoted(command) + " " + shell_quoted((out / "typescript").string()),
                               out);
  EXPECT_EQ(tty.status, 0);
  const std::string seen = read_text(out / "typescript");
  const std::size_t read = seen.find("\rIDXFIX: records read 100%\r\n");
  const std::size_t written = seen.find("\rIDXFIX: slots written 100%\r\n");
  const std::size_t outcome = seen.find("big.db: the hash table was already right");
  EXPECT_NE(seen.find("\rIDXFIX: records read 50%"), std::string::npos) << seen;
  ASSERT_NE(read, std::string::npos) << seen;
  ASSERT_NE(written, std::string::npos) << seen;
  ASSERT_NE(outcome, std::string::npos) << seen;
  EXPECT_LT(read, written);
  EXPECT_LT(written, outcome);
}

}  // namespace
