// Keyed lookups in a database of 1,000,000 keyed records: access, then
// gfield of one field of the found record, for 100,000 keys drawn at random.
// Reports lookups per second and host reads (dread calls) per lookup, and
// the reads of the lookups whose record sits in its home slot.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "build/db_image.h"
#include "build/db_records.h"
#include "build/db_source.h"
#include "core/search_path.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "format/key_hash.h"
#include "records/keyed_access.h"
#include "records/word_io.h"

namespace {

using namespace kesta;
namespace fs = std::filesystem;

// Must equal per_extent times extents in the schema below, 100000 * 10; KEY_BYTES must likewise
// equal the length of CODE.
constexpr int RECORDS = 1000000;
constexpr int LOOKUPS = 100000;
constexpr int KEY_BYTES = 8;

// One keyed record type: an 8-byte text key, an int32 and a 10-byte text.
const char* const schema = R"({
  "header": {"hash_slots": 1500007},
  "record_types": [{"name": "ITEM", "key_field": "CODE", "per_extent": 100000, "extents": 10}],
  "fields": [{"name": "CODE", "record_type": "ITEM", "type": 5, "length": 8},
             {"name": "AMOUNT", "record_type": "ITEM", "type": 4},
             {"name": "LABEL", "record_type": "ITEM", "type": 5, "length": 10}]
})";

// Keys of eight capital letters drawn at random, all different; or numbered
// codes "K0000001" on, which the hash spreads far less evenly.
enum key_kind { RANDOM_LETTERS = 0, NUMBERED_CODES = 1 };

// Returns RECORDS different keys; the key at index n - 1 becomes that of record n. The fixed seed
// repeats the same letters from run to run with the same standard library.
std::vector<std::string> make_keys(key_kind kind) {
  std::vector<std::string> keys;
  keys.reserve(RECORDS);
  if (kind == NUMBERED_CODES) {
    char key[KEY_BYTES + 1];
    for (int n = 1; n <= RECORDS; ++n) {
      // Seven digits hold every number up to 1000000, so each key is exactly 8 characters; the
      // extra byte of the buffer takes the NUL, which is not part of the key.
      std::snprintf(key, sizeof key, "K%07d", n);
      keys.emplace_back(key, KEY_BYTES);
    }
    return keys;
  }
  std::mt19937 random(1986);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::unordered_set<std::string> seen;
  while (keys.size() < RECORDS) {
    std::string key(KEY_BYTES, ' ');
    for (char& c : key) c = static_cast<char>(letter(random));
    // A repeated key is dropped and another drawn, so the loop ends only with RECORDS distinct
    // ones. With 26^8, about 209 billion, possible keys, repeats are rare.
    if (seen.insert(key).second) keys.push_back(key);
  }
  return keys;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The database now open through the global dict. keys and in_home run in parallel, one entry per
// lookup; empty keys mean that nothing is prepared.
struct database {
  key_kind kind = RANDOM_LETTERS;
  fs::path dir;
  std::vector<std::string> keys;   // the keys looked up, in order
  std::vector<bool> in_home;       // their record is in its home slot
};

database db;

// Closes the volume before deleting its folder, then resets both dict and old, so that the next
// prepared call builds afresh. It also works when nothing was opened, and a failed removal is
// ignored rather than thrown.
void forget(database& old) {
  if (dict.open) close_handle(dict.volume_handles[0]);
  dict = data_dictionary{};
  std::error_code ignored;
  if (!old.dir.empty()) fs::remove_all(old.dir, ignored);
  old = database{};
}

// Builds the file with the builder's own placement of records and keys, and
// opens it in place of the one opened before.
database& prepared(key_kind kind) {
  // The library may call a benchmark function several times while it settles the iteration count;
  // reusing the open file spares building a million records each time.
  if (!db.keys.empty() && db.kind == kind) return db;
  forget(db);
  db.kind = kind;
  // The random number keeps runs going on at the same time out of each other's folder.
  db.dir = fs::temp_directory_path() / ("kesta_record_bench_" + std::to_string(std::random_device{}()));
  fs::create_directories(db.dir);

  dbtool::db_source source = dbtool::parse_source(nlohmann::json::parse(schema));
  dbtool::records_source records;
  records.types.resize(1);
  records.types[0].explicit_extents = true;
  records.types[0].records.resize(RECORDS);
  std::vector<std::string> all_keys = make_keys(kind);
  for (int n = 1; n <= RECORDS; ++n) {
    dbtool::record_item& r = records.types[0].records[static_cast<std::size_t>(n - 1)];
    r.number = n;
    std::uint8_t amount[4];
    put_int32(amount, n * 10);
    // The numbers 1, 2 and 3 are the fields in schema order; the label is padded with blanks to
    // its full 10 bytes.
    r.values = {{1, bytes_of(all_keys[static_cast<std::size_t>(n - 1)])}, {2, {amount, amount + 4}}, {3, bytes_of("label     ")}};
  }
  dbtool::prepare_records(source, records);
  std::vector<std::uint8_t> image = dbtool::build_image(source);
  dbtool::write_records(image, source, records);
  // Frees the million record items, no longer needed once the image holds them.
  records = {};

  std::mt19937 random(4);
  std::uniform_int_distribution<int> pick(1, RECORDS);
  db_header h{};
  read_header(image.data(), h);
  for (int i = 0; i < LOOKUPS; ++i) {
    // Drawn with replacement, so a key may be looked up more than once.
    int n = pick(random);
    db.keys.push_back(all_keys[static_cast<std::size_t>(n - 1)]);
    // The home slot is the one the key hashes to, before any probing. If it holds record n, the
    // key was placed there; otherwise another record had taken it and the key sits further on.
    // HTLSTRT counts 16-bit words, hence the doubling to bytes.
    std::int32_t home = key_hash_slot(
        key_hash_value(1, db.keys.back().data(), KEY_BYTES, byte_order_probe()), h.HTLTH);
    hash_slot s{};
    read_slot(image.data() + 2L * h.HTLSTRT + SLOT_SIZE * home, s);
    db.in_home.push_back(s.record_number == n);
  }
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before db_open reads it.
  std::ofstream(db.dir / "file.db", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Overwrites an earlier value, since each prepared database lies in a new folder while the name
  // passed to db_open stays the same.
  setenv("DBPATH", db.dir.c_str(), 1);
  db_open("file.db", 0);
  return db;
}

// Sums over all lookups of a run; the home_ members cover only the lookups whose record is in its
// home slot, and home counts those. They are doubles because report divides them.
struct read_tally {
  double access = 0, gfield = 0, home_access = 0, home_gfield = 0, home = 0, found = 0;
};

void report(benchmark::State& state, const read_tally& t, std::int64_t lookups) {
  state.SetItemsProcessed(lookups);
  // Gives 0 instead of dividing by zero when no lookup hit its home slot.
  auto per = [](double reads, double count) { return count > 0 ? reads / count : 0.0; };
  state.counters["found"] = t.found / static_cast<double>(lookups);
  state.counters["home_share"] = t.home / static_cast<double>(lookups);
  state.counters["access_reads"] = per(t.access, static_cast<double>(lookups));
  state.counters["gfield_reads"] = per(t.gfield, static_cast<double>(lookups));
  state.counters["home_access_reads"] = per(t.home_access, t.home);
  state.counters["home_gfield_reads"] = per(t.home_gfield, t.home);
}

// One iteration: the 100,000 lookups, each access followed by gfield.
void access_and_gfield(benchmark::State& state) {
  database& db = prepared(static_cast<key_kind>(state.range(0)));
  read_tally t;
  std::int64_t lookups = 0;
  std::uint8_t amount[4];
  for (auto _ : state) {
    for (std::size_t i = 0; i < db.keys.size(); ++i) {
      // The read counter only runs on, so costs are differences: readings of 10, 13 and 14 mean 3
      // reads for access and 1 for gfield.
      std::uint64_t before = word_io_calls.reads;
      std::int16_t found = access(1, db.keys[i].data());
      std::uint64_t between = word_io_calls.reads;
      // Must follow access directly, since it reads from the record just found; field 2 is AMOUNT,
      // whose 4 bytes fill the buffer.
      benchmark::DoNotOptimize(gfield(2, amount));
      std::uint64_t after = word_io_calls.reads;
      t.found += found == 0 ? 1 : 0;
      t.access += static_cast<double>(between - before);
      t.gfield += static_cast<double>(after - between);
      if (db.in_home[i]) {
        t.home += 1;
        t.home_access += static_cast<double>(between - before);
        t.home_gfield += static_cast<double>(after - between);
      }
    }
    lookups += static_cast<std::int64_t>(db.keys.size());
  }
  report(state, t, lookups);
}

// The same keys through access alone.
void access_only(benchmark::State& state) {
  database& db = prepared(static_cast<key_kind>(state.range(0)));
  read_tally t;
  std::int64_t lookups = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < db.keys.size(); ++i) {
      std::uint64_t before = word_io_calls.reads;
      std::int16_t found = access(1, db.keys[i].data());
      t.found += found == 0 ? 1 : 0;
      t.access += static_cast<double>(word_io_calls.reads - before);
      if (db.in_home[i]) {
        t.home += 1;
        t.home_access += static_cast<double>(word_io_calls.reads - before);
      }
    }
    lookups += static_cast<std::int64_t>(db.keys.size());
  }
  report(state, t, lookups);
}

BENCHMARK(access_and_gfield)->ArgName("numbered")->Arg(RANDOM_LETTERS)->Arg(NUMBERED_CODES)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(access_only)->ArgName("numbered")->Arg(RANDOM_LETTERS)->Arg(NUMBERED_CODES)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the last database must still be closed and
// its folder deleted after the benchmarks have run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  forget(db);
  return 0;
}
