// The empty extents and table of a new database: blocks reserved where the
// file system can, written as zeros where it cannot (the reserve failing as
// a file system without it fails), the same file either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "support/db_fixture.h"
#include "fault_walk.h"
#include "platform/host_durable_files.h"

namespace {

using namespace kesta_test;

// About 5 MB of empty extents and table after a few hundred bytes of texts.
const std::string SOURCE = R"({"header": {"hash_slots": 100000},
  "record_types": [{"name": "BIG", "key_field": "K", "per_extent": 40000, "extents": 4}],
  "fields": [{"name": "K", "record_type": 1, "type": 5, "length": 20}]})";
const std::string ZET_SOURCE = "hash 100000\nrecord BIG \"Big\"\n  key K\n  per extent 40000\n  extents 4\n"
                               "  field K text 20 \"Key\"\nend\n";

struct writer_case {
  const char* name;
  const char* source_file;
  std::string source;
  std::string command;   // run in the test folder, writes file.db
};

class reserved_zeros : public ::testing::TestWithParam<writer_case> {};

TEST_P(reserved_zeros, reserved_or_written_the_file_is_the_same) {
  const writer_case& c = GetParam();
  temp_dir dir{"kesta_reserve"};
  write_text(dir / c.source_file, c.source);
  std::vector<std::string> calls = walk_calls_of(c.command, dir);
  const auto reserved = read_bytes(dir / "file.db");
  ASSERT_GT(reserved.size(), 4'000'000u);
  auto reserve = std::find(calls.begin(), calls.end(), "reserve");
  ASSERT_NE(reserve, calls.end()) << "the zeros are reserved";
  long writes = std::count(calls.begin(), calls.end(), "write");
  EXPECT_LT(writes, 4) << "no zeros written beside the reserve";

  // EOPNOTSUPP: the file system cannot; the zeros are written instead.
  fs::remove(dir / "file.db");
  std::string spec = std::to_string(reserve - calls.begin() + 1) + ":" + std::to_string(EOPNOTSUPP);
  fs::path log = dir / "fallback.log";
  child_result fallback = run_child("cd " + shell_quoted(dir.path().string()) + " && KESTA_HOST_FAULT=" + spec +
                                        " KESTA_HOST_CALL_LOG=" + shell_quoted(log.string()) + " " + c.command,
                                    dir.path());
  ASSERT_EQ(fallback.status, 0) << fallback.err;
  EXPECT_TRUE(read_bytes(dir / "file.db") == reserved) << "written zeros make another file";
  std::vector<std::string> fallback_calls = read_lines(log);
  EXPECT_GT(std::count(fallback_calls.begin(), fallback_calls.end(), "write"), writes + 3)
      << "the zeros are written a piece at a time";
}

INSTANTIATE_TEST_SUITE_P(
    writers, reserved_zeros,
    ::testing::Values(writer_case{"dbtool_create", "source.json", SOURCE, std::string(DBTOOL_FAULTS) + " create source.json file.db"},
                      writer_case{"zetc", "fields.zet", ZET_SOURCE, "env -u DBNAME " + std::string(ZETC_FAULTS) + " fields.zet zet.err"}),
    [](const auto& info) { return std::string(info.param.name); });

// The host layer's answer for a file, a pipe and a device: reserved on a
// plain file (zeros read back, the size grown), declined on the others so
// that the caller writes the zeros.
TEST(reserved_zeros_host, a_plain_file_is_grown_a_pipe_and_a_device_decline) {
  temp_dir dir{"kesta_reserve"};
  fs::path path = dir / "grown";
  write_text(path, "head");
  int file = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  ASSERT_EQ(kesta::host_reserve_zeros(file, 4, 100000), 1);
  ::close(file);
  std::string bytes = read_text(path);
  ASSERT_EQ(bytes.size(), 100004u);
  EXPECT_EQ(bytes.substr(0, 4), "head");
  EXPECT_EQ(bytes.find_first_not_of('\0', 4), std::string::npos);

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(kesta::host_reserve_zeros(pipe_ends[1], 0, 10), 0);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  int device = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(device, 0);
  EXPECT_EQ(kesta::host_reserve_zeros(device, 0, 10), 0);
  ::close(device);
}

}  // namespace
