// A scratch root for tests that move between drives: drive C keeps the host
// root, D and E are folders d and e of the root, and the working folder,
// the drives and the environment are put back at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/host_paths.h"
#include "support/drive_places.h"
#include "support/environment_guard.h"
#include "support/scratch.h"

namespace kesta_test {

class scratch_drive_test : public ::testing::Test {
 protected:
  // The root, named after `stem`, with `folders` in it (at least "d" and
  // "e", made first), and KESTA_DRIVES mapping D and E there.
  void make_scratch(const std::string& stem, std::initializer_list<const char*> folders) {
    original_ = std::filesystem::current_path();
    root_ = unique_temp_dir(stem);
    for (const char* dir : {"d", "e"}) std::filesystem::create_directory(root_ / dir);
    for (const char* dir : folders) std::filesystem::create_directories(root_ / dir);
    env_.set("KESTA_DRIVES", "D=" + (root_ / "d").string() + ";E=" + (root_ / "e").string());
    kesta::host_reset_drives();
  }

  void TearDown() override {
    kesta::host_select_drive(DRIVE_C);
    env_.restore();
    std::filesystem::current_path(original_);
    kesta::host_reset_drives();
    // A test may have taken the write bit off the root.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path original_;
  std::filesystem::path root_;
  environment_guard env_;
};

}  // namespace kesta_test
