// Scratch installation for the core tests: a database folder named by DBPATH,
// a working folder, two more drives, and a runner for the probe program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/locations.h"
#include "core/search_path.h"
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

struct probe_result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Environment variables set for one test and put back after it.
class environment_guard {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (saved_.count(name) == 0) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  ~environment_guard() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = fs::current_path();
    root_ = unique_temp_dir("kesta_core");
    for (const char* dir : {"db", "work", "d", "d/DB", "e"}) fs::create_directory(root_ / dir);
    fs::current_path(work());
    env_.set("DBPATH", db().string());
    env_.set("KESTA_DRIVES", "D=" + (root_ / "d").string() + ";E=" + (root_ / "e").string());
    kesta::host_reset_drives();
    kesta::start_dir.saved = false;
  }

  void TearDown() override {
    kesta::close_all();
    kesta::start_dir.saved = false;
    kesta::host_select_drive(DRIVE_C);
    fs::current_path(original_);
    env_.set("KESTA_DRIVES", std::nullopt);
    kesta::host_reset_drives();
    fs::remove_all(root_);
  }

  fs::path db() const { return root_ / "db"; }
  fs::path work() const { return root_ / "work"; }

  probe_result run_probe(const std::vector<std::string>& args) const;

  fs::path original_;
  fs::path root_;
  environment_guard env_;
};

}  // namespace kesta_test
