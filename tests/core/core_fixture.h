// Scratch installation for the core tests: a database folder named by DBPATH,
// a working folder, two more drives, and a runner for the probe program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/locations.h"
#include "core/search_path.h"
#include "platform/host_paths.h"
#include "support/child_run.h"
#include "support/drive_places.h"
#include "support/environment_guard.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {

namespace fs = std::filesystem;

class core_test : public ::testing::Test {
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
    env_.unset("KESTA_DRIVES");
    kesta::host_reset_drives();
    fs::remove_all(root_);
  }

  fs::path db() const { return root_ / "db"; }
  fs::path work() const { return root_ / "work"; }

  child_result run_probe(const std::vector<std::string>& args) const;

  fs::path original_;
  fs::path root_;
  environment_guard env_;
};

}  // namespace kesta_test
