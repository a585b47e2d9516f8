// A database folder of its own for each test that opens a database: DBPATH
// points at it, DBNAME is unset, and the dictionary is fresh afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/db_fixture.h"
#include "core/search_path.h"
#include "dict/dictionary.h"

namespace kesta_test {

class open_database_test : public ::testing::Test {
 protected:
  explicit open_database_test(const char* stem) : dir(stem) {}

  void TearDown() override {
    if (kesta::dict.open) kesta::close_handle(kesta::dict.volume_handles[0]);
    kesta::dict = kesta::data_dictionary{};
  }

  // The errlog entries that reporters wrote (in child processes).
  std::string logged() const { return read_text(dir / "errlog"); }

  temp_dir dir;
  scoped_env dbpath{"DBPATH", dir.path().c_str()};
  scoped_env dbname{"DBNAME", nullptr};
};

}  // namespace kesta_test
