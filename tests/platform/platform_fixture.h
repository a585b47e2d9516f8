// Scratch folders and drive settings for the host-layer tests; everything is
// put back at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/drive_places.h"
#include "support/file_contents.h"
#include "support/scratch_drives.h"

namespace kesta_test {

namespace fs = std::filesystem;

// A scratch root with "work" (the working directory on drive C) and two
// more drives D and E, each with folders of its own.
class drive_test : public scratch_drive_test {
 protected:
  void SetUp() override {
    make_scratch("kesta_platform", {"work/sub", "d/DB/deep", "e/DB"});
    fs::current_path(root_ / "work");
  }
};

}  // namespace kesta_test
