// A database folder of its own for each record-access test: DBPATH points at
// it, file.db is built there from JSON by our builder and opened, errlog
// exists so that reports can be read back, and the dictionary is fresh
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../dict/open_database_fixture.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "records/field_size.h"
#include "records/keyed_access.h"
#include "records/sequential_access.h"
#include "records/word_io.h"

namespace kesta_test {

class records_test : public open_database_test {
 protected:
  records_test() : open_database_test("kesta_records") {}

  // Builds file.db from `json` and opens it.
  void open_db(const std::string& json) {
    build_db(db_path(), json);
    write_text(dir / "errlog", "");
    kesta::db_open("file.db", 0);
  }

  fs::path db_path() const { return dir / "file.db"; }

  // Host reads of words since the test began counting.
  std::uint64_t reads() const { return kesta::word_io_calls.reads - reads_before_; }
  void count_reads() { reads_before_ = kesta::word_io_calls.reads; }

  // Overwrites bytes of file.db in place, while it is open.
  void patch_bytes(long offset, const void* bytes, std::size_t size) {
    auto file = read_bytes(db_path());
    std::memcpy(file.data() + offset, bytes, size);
    write_bytes(db_path(), file);
  }
  void patch32(long offset, std::int32_t value) { patch_bytes(offset, &value, 4); }
  void patch16(long offset, std::int16_t value) { patch_bytes(offset, &value, 2); }

 private:
  std::uint64_t reads_before_ = kesta::word_io_calls.reads;
};

// Every reading operation on every record type and field the open file
// claims to have (fields up to 40), with the keys "k1", "k4" and "k5" and the
// text past them as keys.
inline void use_every_record_operation() {
  char buffer[kesta::KEY_MAX + 2] = "k1k4k5";
  for (std::int16_t r = 1; r <= kesta::dict.NREC; ++r) {
    kesta::access(r, buffer);
    kesta::access(r, buffer + 2);
    for (std::int16_t mode : {kesta::SEQ_FIRST, kesta::SEQ_NEXT, kesta::SEQ_LAST, kesta::SEQ_PREVIOUS})
      kesta::seqacc(r, mode);
  }
  for (std::int16_t f = 1; f <= kesta::dict.NFLD && f < 40; ++f) {
    int size = kesta::field_size(f);
    std::vector<char> value(static_cast<std::size_t>(size > 0 ? size : 0) + 2);
    kesta::gfield(f, value.data());
  }
}

// True when `log` holds one entry, with exactly these notes and status.
inline bool has_report(const std::string& log, const std::string& notes, int status) {
  std::size_t first = log.find("***");
  if (first == std::string::npos || log.find("***", first + 3) != std::string::npos) return false;
  std::string status_line = "  Status: " + std::to_string(status);
  for (const char* end : {"\n", "\r\n"}) {
    std::size_t at = log.find(status_line + end);
    if (at == std::string::npos) continue;
    if (log.find("Notes: " + notes + end, at) != std::string::npos) return true;
  }
  return false;
}

// `statement` ends the child through a reporter with status 99, and errlog
// then holds exactly one entry, with these notes and status.
#define EXPECT_REPORT(statement, notes, status)                                  \
  do {                                                                           \
    write_text(dir / "errlog", "");                                              \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(99), "");                   \
    EXPECT_TRUE(has_report(logged(), notes, status)) << "log:\n" << logged();    \
  } while (0)

}  // namespace kesta_test
