// Database fixtures for tests: files built by our own builder from JSON text,
// and byte patches that damage them on purpose.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "build/db_create.h"
#include "support/child_run.h"
#include "support/environment_guard.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {

namespace fs = std::filesystem;

// Builds a database file with our own builder; a bad source fails the test.
inline void build_db(const fs::path& file, const std::string& json) {
  try {
    kesta::dbtool::create_database(json, file.string());
  } catch (const kesta::dbtool::source_error& e) {
    FAIL() << "fixture source refused: " << e.what();
  }
}

// Overwrites a 16- or 32-bit number (host order) at byte `offset`.
inline void patch_int16(const fs::path& file, long offset, std::int16_t value) {
  auto bytes = read_bytes(file);
  std::memcpy(bytes.data() + offset, &value, 2);
  write_bytes(file, bytes);
}

inline void truncate_to(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

inline std::int16_t int16_at(const std::vector<std::uint8_t>& bytes, long offset) {
  std::int16_t v;
  std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}

}  // namespace kesta_test
