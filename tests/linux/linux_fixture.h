// A scratch folder with a database, its source, a fields.zet and ATLOOK
// requests, and the installation data of the build, for running every
// program as Linux may start it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/db_fixture.h"
#include "support/atlook_records.h"

namespace kesta_test {

inline std::string example_json() { return read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"); }
inline std::string example_zet() { return read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "demo" / "fields.zet"); }

// The answers to `requests` below on the example database.
inline std::string example_answers() { return atlook_answer(5, 20) + atlook_answer(1, 2); }

class linux_use : public testing::Test {
 protected:
  linux_use() {
    build_db(dir / "file.db", example_json());
    write_text(dir / "source.json", example_json());
    write_text(dir / "fields.zet", example_zet());
    write_text(dir / "requests", atlook_request("CUST", "CITY") + atlook_request("ORDER", "QTY"));
  }

  // `command` run by a shell of its own from the folder, with only the
  // host's tools on PATH and the installation in the environment (and
  // DBPATH the folder unless `dbpath` says otherwise): nothing of the
  // environment the tests were started in reaches the programs.
  child_result run(const std::string& command, const std::string& dbpath = ".") const {
    std::string line = "cd " + shell_quoted(dir.path().string()) + " && env -i PATH=/usr/bin:/bin KESTA=" +
                       shell_quoted(KESTA_BINARY_DIR "/data");
    if (!dbpath.empty()) line += " DBPATH=" + shell_quoted(dbpath);
    return run_child(line + " sh -c " + shell_quoted(command), dir.path());
  }

  temp_dir dir{"kesta_linux"};
};

const std::string ATLOOK = shell_quoted(ATLOOK_PROGRAM);
const std::string ZET = shell_quoted(ZET_PROGRAM);
const std::string BYTEFLIP = shell_quoted(BYTEFLIP_PROGRAM);
const std::string ZETC = shell_quoted(ZETC_PROGRAM);
const std::string DBTOOL = shell_quoted(DBTOOL_PROGRAM);
const std::string IDXFIX = shell_quoted(IDXFIX_PROGRAM);

}  // namespace kesta_test
