// Values of 64 KiB in the variables the open reads: each ends the way a
// short bad value would, in a child process, never by a crash.
#include <cstring>
#include <string>

#include "core/reporting.h"
#include "dict_fixture.h"
#include "platform/host_paths.h"

namespace {

using namespace kesta;
using namespace kesta_test;

const std::string long_value(64 * 1024, 'A');

class long_environment : public dict_test {};

TEST_F(long_environment, dbpath_dbname_datetp) {
  build_db(dir / "file.db", three_types);
  const std::string folder = dir.path().string();
  const struct {
    const char* variable;
    int status;          // 0: the open went through and the check held
    const char* notes;   // the report's notes, for status 99
    const char* why;
  } rows[] = {
      {"DBPATH", 0, nullptr, "a candidate too long for a path is skipped: the current folder is searched"},
      {"DBNAME", 99, "Invalid data base name : file.db", "longer than 13 characters"},
      {"DATETP", 0, nullptr, "its first two characters are the date type"},
  };
  for (const auto& row : rows) {
    write_text(dir / "errlog", "");
    environment_guard env;
    env.set(row.variable, long_value);
    EXPECT_EXIT(
        {
          host_change_dir(folder.c_str());
          db_open("file.db", LOAD_ALL_TEXTS);
          bool held = dict.open && dict.NREC == 3 && std::strcmp(dict.date_type, "AM") == 0;
          if (std::string(row.variable) == "DATETP") held = dict.open && std::strcmp(dict.date_type, "AA") == 0;
          terminate(held ? 0 : 1);
        },
        ::testing::ExitedWithCode(row.status), "")
        << row.why;
    if (row.notes != nullptr) EXPECT_TRUE(has_notes(logged(), row.notes)) << row.why << "\n" << logged();
    else EXPECT_EQ(logged(), "") << row.why;
  }
}

}  // namespace
