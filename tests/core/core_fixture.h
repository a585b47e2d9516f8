// Scratch installation for the core tests: a database folder named by DBPATH,
// a working folder, two more drives, and a runner for the probe program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/locations.h"
#include "core/search_path.h"
#include "support/child_run.h"
#include "support/drive_places.h"
#include "support/file_contents.h"
#include "support/scratch_drives.h"

namespace kesta_test {

namespace fs = std::filesystem;

class core_test : public scratch_drive_test {
 protected:
  void SetUp() override {
    make_scratch("kesta_core", {"db", "work", "d/DB"});
    fs::current_path(work());
    env_.set("DBPATH", db().string());
    kesta::start_dir.saved = false;
  }

  void TearDown() override {
    kesta::close_all();
    kesta::start_dir.saved = false;
    scratch_drive_test::TearDown();
  }

  fs::path db() const { return root_ / "db"; }
  fs::path work() const { return root_ / "work"; }

  // The probe, or another build of it (CORE_PROBE_QUICK pauses not at all).
  child_result run_probe(const std::vector<std::string>& args, const char* probe = CORE_PROBE) const;
};

}  // namespace kesta_test
