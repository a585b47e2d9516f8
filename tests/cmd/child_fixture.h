// Temporary folders, small child programs and the environment they read, for
// the command runner and spooler tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_paths.h"

namespace kesta_test {

namespace fs = std::filesystem;

inline fs::path unique_temp_dir(const std::string& stem) {
  std::random_device random;
  for (;;) {
    auto dir = fs::temp_directory_path() /
               (stem + "_" + std::to_string(random()) + std::to_string(random()));
    if (fs::create_directory(dir)) return fs::canonical(dir);
  }
}

inline void make_executable(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
}

inline void write_script(const fs::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body;
  make_executable(file);
}

// Lines of a file; empty when it does not exist.
inline std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The caller's place as the host layer sees it.
inline std::string drive_dir(int drive) {
  char buffer[256];
  if (kesta::host_current_dir(drive, buffer, sizeof buffer) != 0) return "?";
  return buffer;
}

// A host directory below the root as drive C reports it.
inline std::string system_dir(const fs::path& host) {
  std::string text = host.relative_path().string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

constexpr int DRIVE_C = 2;
constexpr int DRIVE_D = 3;
constexpr int DRIVE_E = 4;

// A folder holding `bin` (for PATH), a working folder for drive C and two
// more drives D and E. COMSPEC is a recorder that writes its directory and
// arguments to shell.out and exits with 7; "prog" in bin is the argument
// dumper, writing to prog.out.
class ChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = fs::current_path();
    const char* path = std::getenv("PATH");
    original_path_ = path != nullptr ? path : "";
    root_ = unique_temp_dir("kesta_cmd");
    for (const char* dir : {"bin", "work", "work/DB", "d", "d/DB", "d/OTHER", "d/OTHER/DB", "e"})
      fs::create_directory(root_ / dir);
    fs::copy_file(ARGV_DUMP, root_ / "bin" / "prog");
    make_executable(root_ / "bin" / "prog");
    write_script(root_ / "recorder",
                 "pwd -P > \"$SHELL_OUT\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> "
                 "\"$SHELL_OUT\"\nexit 7\n");

    setenv("PATH", (root_ / "bin").c_str(), 1);
    setenv("COMSPEC", (root_ / "recorder").c_str(), 1);
    setenv("SHELL_OUT", shell_out().c_str(), 1);
    setenv("ARGV_DUMP_OUT", prog_out().c_str(), 1);
    unsetenv("ARGV_DUMP_STATUS");
    unsetenv("SPOOLER");
    unsetenv("SPOOLDEV");
    setenv("KESTA_DRIVES", ("D=" + (root_ / "d").string() + ";E=" + (root_ / "e").string()).c_str(),
           1);
    kesta::host_reset_drives();
    ASSERT_EQ(kesta::host_change_dir((root_ / "work").c_str()), 0);
  }

  void TearDown() override {
    kesta::host_select_drive(DRIVE_C);
    unsetenv("KESTA_DRIVES");
    kesta::host_reset_drives();
    fs::current_path(original_);
    setenv("PATH", original_path_.c_str(), 1);
    fs::remove_all(root_);
  }

  fs::path shell_out() const { return root_ / "shell.out"; }
  fs::path prog_out() const { return root_ / "prog.out"; }

  // Forgets what earlier children wrote.
  void clear_outputs() {
    fs::remove(shell_out());
    fs::remove(prog_out());
  }

  fs::path original_;
  std::string original_path_;
  fs::path root_;
};

}  // namespace kesta_test
