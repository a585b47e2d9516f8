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

// Links the program `program` into `folder` as `name` (its own name when
// empty): a test's PATH is made of the test's own folders, so that nothing
// installed on the machine is found in place of what the test means.
inline void link_program(const std::filesystem::path& folder, const std::filesystem::path& program,
                         const std::string& name = "") {
  std::filesystem::path link = folder / (name.empty() ? program.filename().string() : name);
  std::filesystem::remove(link);
  std::filesystem::create_symlink(program, link);
}

// The same for a tool of the host (cp, sed) that a test's script runs.
inline void link_host_tool(const std::filesystem::path& folder, const std::string& tool) {
  for (const char* dir : {"/usr/bin", "/bin"}) {
    if (std::filesystem::exists(std::filesystem::path(dir) / tool)) {
      link_program(folder, std::filesystem::path(dir) / tool);
      return;
    }
  }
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
