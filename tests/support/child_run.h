// Child programs for tests: small scripts, shell words, and runs whose exit
// status and output come back byte for byte.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_contents.h"

namespace kesta_test {

// One shell word, whatever it holds.
inline std::string shell_quoted(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

inline void make_executable(const std::filesystem::path& file) {
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec,
      std::filesystem::perm_options::replace);
}

// A shell script of `body`, ready to run.
inline void write_script(const std::filesystem::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body;
  make_executable(file);
}

struct child_result {
  int status;  // exit status, 128 + signal, or -1 when no shell could start
  std::string out;
  std::string err;
};

// Runs `command` through the shell with standard output and error in
// `dir`/stdout and `dir`/stderr, which stay there for the caller to look at.
inline child_result run_child(const std::string& command, const std::filesystem::path& dir) {
  std::string line = command + " >" + (dir / "stdout").string() + " 2>" +
                     (dir / "stderr").string() + "; echo $? >" + (dir / "status").string();
  if (std::system(line.c_str()) == -1) return {-1, "", ""};
  return {std::atoi(read_text(dir / "status").c_str()), read_text(dir / "stdout"),
          read_text(dir / "stderr")};
}

}  // namespace kesta_test
