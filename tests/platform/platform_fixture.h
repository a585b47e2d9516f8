// Scratch folders and drive settings for the host-layer tests; everything is
// put back at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/host_paths.h"

namespace kesta_test {

namespace fs = std::filesystem;

constexpr int DRIVE_A = 0;
constexpr int DRIVE_C = 2;
constexpr int DRIVE_D = 3;
constexpr int DRIVE_E = 4;

inline fs::path unique_temp_dir(const std::string& stem) {
  std::random_device random;
  for (;;) {
    auto dir = fs::temp_directory_path() / (stem + "_" + std::to_string(random()) + std::to_string(random()));
    if (fs::create_directory(dir)) return fs::canonical(dir);
  }
}

inline std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The current directory of a drive as the host layer reports it.
inline std::string drive_dir(int drive) {
  char buffer[512];
  if (kesta::host_current_dir(drive, buffer, sizeof buffer) != 0) return "?";
  return buffer;
}

// A scratch root with "work" (the working directory on drive C) and two
// more drives D and E, each with folders of its own.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = fs::current_path();
    root_ = unique_temp_dir("kesta_platform");
    for (const char* dir : {"work", "work/sub", "d", "d/DB", "d/DB/deep", "e", "e/DB"})
      fs::create_directory(root_ / dir);
    fs::current_path(root_ / "work");
    setenv("KESTA_DRIVES", ("D=" + (root_ / "d").string() + ";E=" + (root_ / "e").string()).c_str(), 1);
    kesta::host_reset_drives();
  }

  void TearDown() override {
    kesta::host_select_drive(DRIVE_C);
    unsetenv("KESTA_DRIVES");
    fs::current_path(original_);
    kesta::host_reset_drives();
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  // Drive C's form of a host directory: below the root, "\" separators.
  static std::string system_dir(const fs::path& host) {
    std::string text = host.relative_path().string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  }

  fs::path original_;
  fs::path root_;
};

}  // namespace kesta_test
