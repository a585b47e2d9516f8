// A temporary installation folder for catalogue tests, with KESTA pointing
// at it, the catalogue stream closed before each test and the environment
// put back after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "msg/catalogue.h"
#include "support/environment_guard.h"
#include "support/scratch.h"

namespace kesta_test {

// Writes `lines` with CR LF line ends, as the installation's text files have.
inline void write_catalogue(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  for (char c : text) {
    if (c == '\n') out.put('\r');
    out.put(c);
  }
}

class catalogue_test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unique_temp_dir("kesta_msg");
    // Opening a missing file closes whatever an earlier test left open.
    kesta::msg_open((dir_ / "none").c_str());
    env_.set("KESTA", dir_.string());
  }
  void TearDown() override {
    kesta::msg_open((dir_ / "none").c_str());
    env_.restore();
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& text) { write_catalogue(dir_ / "kesta.msg", text); }

  std::filesystem::path dir_;
  environment_guard env_;
};

}  // namespace kesta_test
