// A name that ends in "/" names a folder, never a file: no program takes
// "file.db/" for file.db, to read it or to write over it.
#include <gtest/gtest.h>

#include <string>

#include "linux_fixture.h"

namespace kesta_test {
namespace {

TEST_F(linux_use, a_name_that_ends_in_a_slash_is_never_a_file) {
  ASSERT_EQ(run(DBTOOL + " create --order both source.json foreign.db").status, 0);
  struct row {
    const char* why;
    std::string command;
  } rows[] = {
      {"ATLOOK's answer file", ATLOOK + " requests file.db/"},
      {"ATLOOK's answer file, system separator", ATLOOK + " requests 'file.db\\'"},
      {"byteflip's file", "echo y | " + BYTEFLIP + " foreign.db/"},
      {"IDXFIX's file", IDXFIX + " file.db/"},
      {"IDXFIX along DBPATH", IDXFIX + " 'file.db\\'"},
      {"dbtool check", DBTOOL + " check file.db/"},
      {"dbtool create", DBTOOL + " create source.json file.db/"},
      {"dbtool export to SQLite", DBTOOL + " export --format sqlite file.db file.db/"},
      {"zetc's source", ZETC + " fields.zet/ zet.err"},
  };
  auto database = read_bytes(dir / "file.db");
  auto foreign = read_bytes(dir / "foreign.db");
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    child_result result = run(r.command);
    EXPECT_NE(result.status, 0) << result.err;
    EXPECT_EQ(read_bytes(dir / "file.db"), database);
    EXPECT_EQ(read_bytes(dir / "foreign.db"), foreign);
    EXPECT_FALSE(fs::exists(dir / "foreign.db.before-byteflip"));
  }
}

}  // namespace
}  // namespace kesta_test
