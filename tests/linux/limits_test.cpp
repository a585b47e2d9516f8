// Every program under a memory limit and under a file size limit: running
// out of either is reported as the program reports its other failures,
// never an abort or a signal, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../byteflip/conversion_source.h"
#include "linux_fixture.h"

namespace kesta_test {
namespace {

bool killed(int status) { return status > 128 && status != 255; }

// The loader could not start the program (more libraries take more room): nothing of it ran.
bool loader_failed(const child_result& r) {
  return r.status == 127 && (r.err.find("error while loading shared libraries") != std::string::npos ||
                             r.err.find("cannot allocate TLS data") != std::string::npos ||
                             r.err.find("cannot allocate memory for find-object data") != std::string::npos);
}

std::vector<std::string> leftovers(const temp_dir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.find(".new-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// A dictionary of 600 fields with long names (as many as the layout's
// name table holds) and 200 records: each program needs far more memory
// for it than to start.
std::string wide_source() {
  std::string fields = R"({"name": "K", "string": "Key", "record_type": "WIDE", "type": 5, "length": 6})";
  for (int i = 1; i < 600; ++i)
    fields += R"(, {"name": "A_FIELD_WITH_A_LONG_NAME_OF_FORTY_)" + std::to_string(1000 + i) +
              R"(", "string": "A field", "record_type": "WIDE", "type": 1})";
  std::string records;
  for (int i = 0; i < 200; ++i)
    records += std::string(i == 0 ? "" : ", ") + R"({"fields": {"K": "K)" + std::to_string(i) + R"("}})";
  return R"({"header": {"hash_slots": 401}, "record_types": [{"name": "WIDE", "text": "Wide", "key_field": "K", )"
         R"("per_extent": 256, "records": [)" + records + "]}], \"fields\": [" + fields + "]}";
}

// A source of 2,000 fields in 20 record types: zetc holds its schema in
// memory, while the empty extents and table go to the disk unwritten.
std::string wide_zet() {
  std::string source;
  for (int r = 0; r < 20; ++r) {
    source += "record R" + std::to_string(10 + r) + " \"Record " + std::to_string(r) + "\"\n";
    if (r == 0) source += "  key K\n  per extent 20000\n  field K text 6 \"Key\"\n";
    for (int f = 0; f < 100; ++f) source += "  field F" + std::to_string(1000 * (r + 1) + f) + " text 1 \"A field\"\n";
    source += "end\n";
  }
  return source;
}

// One program under a memory limit: what it runs and how it fails.
struct memory_case {
  const char* why;
  std::string command;
  int failure;            // the status of the program's reported failures
  std::string report;     // what its report of missing memory holds
};

std::vector<memory_case> memory_cases() {
  return {
      {"ATLOOK", ATLOOK + " requests answers", 99, "nsufficient memory"},
      {"byteflip_converting", "rm -f f.db.before-byteflip && cp foreign.db f.db && echo y | " + BYTEFLIP + " f.db", 99,
       "nsufficient memory"},
      {"zetc", "rm -f zc/file.db && " + ZETC + " zc/fields.zet zc/zet.err; s=$?; cat zc/zet.err >&2; exit $s", 1,
       "not enough memory"},
      {"dbtool_create", DBTOOL + " create --replace source.json out.db", 1, "not enough memory"},
      {"dbtool_dump", DBTOOL + " dump file.db", 1, "not enough memory"},
      {"dbtool_check", DBTOOL + " check file.db", 2, "not enough memory"},
      {"dbtool_export", DBTOOL + " export file.db", 1, "not enough memory"},
      {"IDXFIX", IDXFIX + " file.db", 1, "not enough memory"},
  };
}

// Each program a case of its own, so that they run side by side.
class memory_limits : public linux_use, public testing::WithParamInterface<std::size_t> {};

// From just enough address space to start to more than each run needs, in
// small steps: on the way every program's allocations fail, at the very
// edge even the exception that would carry the report, and every one of
// those ends is the program's report, never an abort.
TEST_P(memory_limits, memory_that_runs_out_is_reported_never_an_abort) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
  build_db(dir / "file.db", wide_source());
  write_text(dir / "source.json", wide_source());
  write_text(dir / "requests", atlook_request("WIDE", "K") + atlook_request("WIDE", "A_FIELD_WITH_A_LONG_NAME_OF_FORTY_1599"));
  kesta::dbtool::create_database(conversion_source(), (dir / "foreign.db").string(),
                                 kesta::dbtool::byte_order::both, kesta::dbtool::byte_order::native);
  fs::create_directory(dir / "zc");
  write_text(dir / "zc" / "fields.zet", wide_zet());
  const memory_case r = memory_cases().at(GetParam());
  int reported = 0, done = 0;
  auto run_in = [&](int kib) { return run("ulimit -v " + std::to_string(kib) + " && " + r.command + " >/dev/null"); };
  // Steps of 16 KiB from just below the first limit the loader gets
  // through to 768 KiB past it (the edge where not even the reserve of
  // the start can be had is narrow), then of 256.
  int edge = 5 * 1024;
  while (edge < 32 * 1024 && loader_failed(run_in(edge))) edge += 256;
  std::vector<int> limits;
  for (int kib = std::max(5 * 1024, edge - 256); kib < edge + 768; kib += 16) limits.push_back(kib);
  for (int kib = edge + 768; kib <= 32 * 1024; kib += 256) limits.push_back(kib);
  for (int kib : limits) {
    child_result result = run_in(kib);
    std::string why = std::string(r.why) + " in " + std::to_string(kib) + " KiB: status " +
                      std::to_string(result.status) + "\n" + result.err;
    if (loader_failed(result)) continue;
    EXPECT_FALSE(killed(result.status)) << why;
    if (result.status == 0) {
      // Past a few limits in a row that were enough, more is enough too.
      if (++done >= 4 && kib >= edge + 768) break;
      continue;
    }
    // dbtool's own report when memory runs out while it reads its command
    // line, before any command has begun: status 1 whatever the command.
    bool before_command = r.command.rfind(DBTOOL, 0) == 0 && result.status == 1 &&
                          result.err == "dbtool: not enough memory\n";
    if (!before_command) {
      EXPECT_EQ(result.status, r.failure) << why;
    }
    if (result.err.find(r.report) != std::string::npos) ++reported;
  }
  EXPECT_GT(reported, 0) << r.why << ": no limit met its report of missing memory";
  EXPECT_GT(done, 0) << r.why << ": no limit was enough to finish";
  EXPECT_TRUE(leftovers(dir).empty()) << r.why;
}

INSTANTIATE_TEST_SUITE_P(each_program, memory_limits, testing::Range<std::size_t>(0, memory_cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(memory_cases().at(info.param).why);
                         });

// A big database: a record type of 2000 records of 106 bytes.
const std::string BIG_ZET = "record BIG\n  key K\n  per extent 2000\n  field K text 6\n  field F text 100\nend\n";

TEST_F(linux_use, writes_past_the_file_size_limit_fail_as_file_too_large) {
  write_text(dir / "big.zet", BIG_ZET);
  ASSERT_EQ(run("rm file.db && " + ZETC + " big.zet zet.err && mv file.db big.db && " + DBTOOL + " dump big.db > big.json").status, 0);
  build_db(dir / "file.db", example_json());
  build_db(dir / "wide.db", wide_source());
  kesta::dbtool::create_database(wide_source(), (dir / "foreign.db").string(), kesta::dbtool::byte_order::both,
                                 kesta::dbtool::byte_order::native);
  const auto foreign = read_bytes(dir / "foreign.db");
  std::string many;
  for (int i = 0; i < 20000; ++i) many += atlook_request("CUST", "CITY");
  write_text(dir / "many", many);

  // 64 blocks: far less than each output, more than a message line needs.
  const std::string limit = "ulimit -f 64 && ";
  struct row {
    const char* why;
    std::string command;
    int status;
    std::string err;   // what standard error holds
  } rows[] = {
      {"ATLOOK's answers", ATLOOK + " many answers", 255, ""},
      {"dbtool create", DBTOOL + " create big.json out.db", 1, "dbtool: cannot write out.db: File too large"},
      {"dbtool dump", DBTOOL + " dump wide.db > dump.json", 1, "dbtool: cannot write standard output: File too large"},
      {"dbtool export, JSON", DBTOOL + " export --format json wide.db > export.json", 1,
       "dbtool: cannot write the export to standard output: File too large\n"},
      {"dbtool export, CSV to a full disk", DBTOOL + " export wide.db > /dev/full", 1,
       "dbtool: cannot write the export to standard output: No space left on device\n"},
      {"dbtool export, SQLite", DBTOOL + " export --format sqlite wide.db export.sqlite", 1, "(File too large)\n"},
      {"zetc", "rm file.db && " + ZETC + " big.zet zet.err; s=$?; cat zet.err >&2; exit $s", 1, "File too large"},
      {"byteflip's safety copy", "echo y | " + BYTEFLIP + " foreign.db", 1,
       "Cannot make the safety copy foreign.db.before-byteflip: File too large"},
  };
  for (const row& r : rows) {
    child_result result = run(limit + r.command);
    EXPECT_EQ(result.status, r.status) << r.why << ": " << result.err;
    EXPECT_NE(result.err.find(r.err), std::string::npos) << r.why << ": " << result.err;
    EXPECT_TRUE(leftovers(dir).empty()) << r.why;
  }
  EXPECT_FALSE(fs::exists(dir / "out.db"));
  EXPECT_TRUE(read_bytes(dir / "foreign.db") == foreign) << "byteflip changed the file it could not copy";
  EXPECT_FALSE(fs::exists(dir / "foreign.db.before-byteflip"));
}

}  // namespace
}  // namespace kesta_test
