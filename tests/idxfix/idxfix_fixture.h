// Runs of IDXFIX (and byteflip before it) on databases built by our own
// builder, natively and in a foreign order, in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "build/db_create.h"
#include "format/layout.h"
#include "support/child_run.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {

namespace fs = std::filesystem;
using kesta::dbtool::byte_order;

inline const char* const idxfix_program = IDXFIX_PROGRAM;
inline const char* const idxfix_variant = IDXFIX_TEST_VARIANT;
inline const char* const byteflip_program = BYTEFLIP_PROGRAM;
inline const char* const dbtool_program = DBTOOL_PROGRAM;
inline const char* const key_probe_program = KEY_PROBE_PROGRAM;

inline void build_in_order(const fs::path& file, const std::string& json, byte_order order = byte_order::native) {
  try {
    kesta::dbtool::create_database(json, file.string(), order, order);
  } catch (const kesta::dbtool::source_error& e) {
    FAIL() << "fixture source refused: " << e.what();
  }
}

// Runs `command` (shell words) in `dir` without DBPATH, DBNAME and KESTA
// unless `env` (NAME=value words) sets them; output lands beside the folder.
inline child_result run_in(const fs::path& dir, const std::string& command, const std::string& env = "") {
  fs::path out = folder_beside(dir, "_out");
  return run_child("(cd " + shell_quoted(dir.string()) + " && unset DBPATH DBNAME KESTA" +
                       (env.empty() ? "" : " && export " + env) + " && { " + command + "; } </dev/null)",
                   out);
}

inline child_result run_idxfix(const fs::path& dir, const std::string& args, const std::string& env = "",
                               const char* program = idxfix_program) {
  return run_in(dir, shell_quoted(program) + " " + args, env);
}

// byteflip's conversion of `name` in `dir`, answered yes.
inline void convert(const fs::path& dir, const std::string& name) {
  child_result r = run_in(dir, "echo y | " + shell_quoted(byteflip_program) + " " + shell_quoted(name));
  ASSERT_EQ(r.status, 0) << r.err;
}

// The bytes of the hash table, and of everything else, of a file image.
struct file_parts {
  std::vector<std::uint8_t> table, rest;
};

inline file_parts parts_of(const std::vector<std::uint8_t>& bytes) {
  file_parts p;
  if (bytes.size() < kesta::HEADER_SIZE) {
    ADD_FAILURE() << "no database file";
    return p;
  }
  kesta::db_header h{};
  kesta::read_header(bytes.data(), h);
  const auto from = static_cast<std::ptrdiff_t>(2L * h.HTLSTRT), to = static_cast<std::ptrdiff_t>(2L * h.HTLEND);
  if (from < 0 || from > to || static_cast<std::size_t>(to) > bytes.size()) {
    ADD_FAILURE() << "no hash table in the file";
    return p;
  }
  p.table.assign(bytes.begin() + from, bytes.begin() + to);
  p.rest.assign(bytes.begin(), bytes.begin() + from);
  p.rest.insert(p.rest.end(), bytes.begin() + to, bytes.end());
  return p;
}

}  // namespace kesta_test
