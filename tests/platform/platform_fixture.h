// Scratch folders and drive settings for the host-layer tests; everything is
// put back at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host_paths.h"
#include "support/drive_places.h"
#include "support/environment_guard.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {

namespace fs = std::filesystem;

// A scratch root with "work" (the working directory on drive C) and two
// more drives D and E, each with folders of its own.
class drive_test : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = fs::current_path();
    root_ = unique_temp_dir("kesta_platform");
    for (const char* dir : {"work", "work/sub", "d", "d/DB", "d/DB/deep", "e", "e/DB"})
      fs::create_directory(root_ / dir);
    fs::current_path(root_ / "work");
    env_.set("KESTA_DRIVES", "D=" + (root_ / "d").string() + ";E=" + (root_ / "e").string());
    kesta::host_reset_drives();
  }

  void TearDown() override {
    kesta::host_select_drive(DRIVE_C);
    env_.restore();
    fs::current_path(original_);
    kesta::host_reset_drives();
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  fs::path original_;
  fs::path root_;
  environment_guard env_;
};

}  // namespace kesta_test
