// The progress line of a large file: on a terminal only, one line a step
// written over in place and cleared before the next phase line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "byteflip_fixture.h"

namespace kesta_test {
namespace {

// About 4 MiB: one type of 131072 16-word records with a 32-bit field. The
// test build shows progress from 1 MiB on; the program proper from 64 MiB,
// so that a file that size shows nothing with it.
const std::string big_source = R"({"record_types": [{"name": "A", "record_length": 16, "per_extent": 131072,
                                                     "next_record": 131073,
                                                     "records": [{"number": 1, "fields": {"N": 7}}]}],
                                   "fields": [{"name": "N", "string": "N", "record_type": "A", "type": 4,
                                               "offset": 3}]})";
const environment progress_from_1_mib = {{"BYTEFLIP_PROGRESS_FROM", std::to_string(1 << 20)}};

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// What `program` writes to its terminal converting big.db in `dir`.
std::string on_a_terminal(const temp_dir& dir, const char* program, const environment& env) {
  fs::path out = folder_beside(dir.path(), "_tty");
  std::string command = "cd " + shell_quoted(dir.path().string()) + " && echo y | env -u DBPATH -u DBNAME -u KESTA";
  for (const auto& [name, value] : env) command += " " + name + "=" + shell_quoted(value);
  command += " " + std::string(program) + " big.db";
  child_result tty = run_child("script -qec " + shell_quoted(command) + " " + shell_quoted((out / "typescript").string()),
                               out);
  EXPECT_EQ(tty.status, 0);
  return read_text(out / "typescript");
}

TEST(progress, a_large_file_shows_each_step_on_a_terminal_and_nothing_elsewhere) {
  temp_dir dir("byteflip_progress");
  build_in_order(dir / "big.db", big_source, byte_order::both);
  ASSERT_GE(fs::file_size(dir / "big.db"), 4u << 20);
  const auto foreign = read_bytes(dir / "big.db");

  child_result piped = run_byteflip(dir.path(), "big.db", "y\n", progress_from_1_mib, byteflip_variant);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find("byteflip: "), std::string::npos) << "no progress off a terminal";
  const auto converted = read_bytes(dir / "big.db");

  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  write_bytes(dir / "big.db", foreign);
  const std::string proper = on_a_terminal(dir, byteflip_program, {});
  EXPECT_EQ(proper.find("byteflip: "), std::string::npos) << "progress below 64 MiB:\n" << proper;
  EXPECT_EQ(read_bytes(dir / "big.db"), converted);
  write_bytes(dir / "big.db", foreign);
  const std::string seen = on_a_terminal(dir, byteflip_variant, progress_from_1_mib);
  EXPECT_EQ(read_bytes(dir / "big.db"), converted);
  const std::string mib = std::to_string(foreign.size() >> 20);
  // Phase I goes only over the front of the file (the rest goes with phase
  // III): too short a step to show.
  for (const char* step : {"copy", "phase III"}) {
    SCOPED_TRACE(step);
    std::string line = std::string("\rbyteflip: ") + step + " ";
    EXPECT_EQ(count_of(seen, line + mib + " of " + mib + " MiB"), 1u) << seen;
  }
  EXPECT_EQ(seen.find("byteflip: phase I "), std::string::npos) << seen;
  // Each line is blanked and the cursor put back before what follows it.
  for (const char* next : {"\r\n** Phase I   **", "\r\nProcess complete."}) {
    SCOPED_TRACE(next);
    std::size_t at = seen.find(next);
    ASSERT_NE(at, std::string::npos) << seen;
    std::size_t blank_end = seen.rfind('\r', at == 0 ? 0 : at - 1);
    ASSERT_NE(blank_end, std::string::npos);
    std::string before = seen.substr(0, at);
    EXPECT_TRUE(before.ends_with(" \r") || before.ends_with(" \r\r\n")) << "not cleared before " << next;
  }
  EXPECT_EQ(count_of(seen, "** Phase"), 3u) << "the phase lines as they are";
}

}  // namespace
}  // namespace kesta_test
