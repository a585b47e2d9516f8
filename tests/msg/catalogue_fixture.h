// A temporary installation folder for catalogue tests, with KESTA pointing
// at it and the catalogue stream closed before each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "msg/catalogue.h"

namespace kesta_test {

inline std::filesystem::path unique_temp_dir(const std::string& stem) {
  std::random_device random;
  for (;;) {
    auto dir = std::filesystem::temp_directory_path() /
               (stem + "_" + std::to_string(random()) + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

// Writes `lines` with CR LF line ends, as the installation's text files have.
inline void write_catalogue(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  for (char c : text) {
    if (c == '\n') out.put('\r');
    out.put(c);
  }
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unique_temp_dir("kesta_msg");
    // Opening a missing file closes whatever an earlier test left open.
    kesta::msg_open((dir_ / "none").c_str());
    setenv("KESTA", dir_.c_str(), 1);
  }
  void TearDown() override {
    kesta::msg_open((dir_ / "none").c_str());
    unsetenv("KESTA");
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& text) { write_catalogue(dir_ / "kesta.msg", text); }

  std::filesystem::path dir_;
};

}  // namespace kesta_test
