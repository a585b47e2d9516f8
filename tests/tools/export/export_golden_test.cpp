// The export writes, byte for byte, what it wrote when the files under
// golden/ were made: every form, every type code, every escape.
#include <gtest/gtest.h>

#include <string>

#include "support/db_fixture.h"

namespace {

using namespace kesta_test;

TEST(dbtool_export, every_form_writes_what_it_wrote_before) {
  temp_dir dir;
  const fs::path golden = fs::path(KESTA_SOURCE_DIR) / "tests" / "tools" / "export" / "golden";
  build_db(dir / "file.db", read_text(golden / "export_source.json"));
  struct form {
    const char* options;
    const char* file;
  };
  for (const form& f : {form{"--type CUST", "cust.csv"}, form{"--type CUST --format jsonl", "cust.jsonl"},
                        form{"--format json", "all.json"}, form{"--format postgres", "all.sql"},
                        form{"--type ORDER --bom", "order_bom.csv"}}) {
    child_result r = run_child(std::string(DBTOOL) + " export " + f.options + " " + (dir / "file.db").string(),
                               dir.path());
    EXPECT_EQ(r.status, 0) << f.options << ": " << r.err;
    EXPECT_EQ(r.out, read_text(golden / f.file)) << f.options;
  }
}

}  // namespace
