// Runs of byteflip on databases built by our own builder, natively and in a
// foreign order, in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "build/db_create.h"
#include "support/child_run.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {

namespace fs = std::filesystem;
using kesta::dbtool::byte_order;

inline const char* const byteflip_program = BYTEFLIP_PROGRAM;
inline const char* const byteflip_variant = BYTEFLIP_TEST_VARIANT;
inline const char* const copy_suffix = ".before-byteflip";

// Builds `file` from `json` in `order` (field.idx in `index_order`).
inline void build_in_order(const fs::path& file, const std::string& json, byte_order order,
                           byte_order index_order = byte_order::native) {
  try {
    kesta::dbtool::create_database(json, file.string(), order, index_order);
  } catch (const kesta::dbtool::source_error& e) {
    FAIL() << "fixture source refused: " << e.what();
  }
}

using environment = std::map<std::string, std::string>;

struct byteflip_run {
  std::string args;          // shell words after the program
  std::string input;         // standard input; "<eof>" for none at all, "<unreadable>" for one that fails
  environment env;           // set for the run; DBPATH, DBNAME, KESTA unset otherwise
  const char* program;
  std::string before;        // shell commands run first, in the same shell
};

// Runs byteflip in `dir` (its working directory); output lands in a folder
// beside it, so that the database folder holds only what the test put there.
inline child_result run_byteflip(const fs::path& dir, const byteflip_run& run) {
  fs::path out = folder_beside(dir, "_out");
  std::string command = "cd " + shell_quoted(dir.string()) + " && " + run.before + " env -u DBPATH -u DBNAME -u KESTA";
  for (const auto& [name, value] : run.env) command += " " + name + "=" + shell_quoted(value);
  command += " " + shell_quoted(run.program) + " " + run.args;
  if (run.input == "<eof>") {
    command += " </dev/null";
  } else if (run.input == "<unreadable>") {
    command += " <.";   // a folder: opened, but every read fails
  } else {
    write_text(out / "input", run.input);
    command += " <" + shell_quoted((out / "input").string());
  }
  return run_child("(" + command + ")", out);
}

inline child_result run_byteflip(const fs::path& dir, const std::string& args,
                                 const std::string& input, const environment& env = {},
                                 const char* program = byteflip_program,
                                 const std::string& before = "") {
  return run_byteflip(dir, byteflip_run{args, input, env, program, before});
}

// Names of the files in a folder, sorted.
inline std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kesta_test
