// How far a rebuild has come, as it tells its caller and as the progress
// line shows it: always forward.
#include <cstdio>
#include <string>
#include <vector>

#include "idxfix_fixture.h"
#include "platform/host_handles.h"
#include "reindex/reindex.h"
#include "reindex/reindex_report.h"

namespace {

using namespace kesta_test;

struct step {
  kesta::reindex_stage stage;
  std::int64_t done, total;
};

// Percent of each step, as the line computes it.
int percent_of(const step& s) { return s.total > 0 && s.done < s.total ? static_cast<int>(100 * s.done / s.total) : 100; }

TEST(reindex_progress, goes_only_forward_when_counting_takes_no_pass_away) {
  // 14 keys in use in 16 slots: the duplicate check takes two passes, for
  // all records and for those in use alike, after a count of those in use;
  // each extent of two records is a piece of its own.
  std::string records;
  for (int n = 1; n <= 14; ++n) records += std::string(n == 1 ? "" : ", ") + "{\"fields\": {\"NO\": " + std::to_string(n) + "}}";
  temp_dir dir("kesta_idxfix_progress");
  build_in_order(dir / "file.db", R"({"header": {"hash_slots": 16}, "record_types": [{"name": "ITEM", "key_field": "NO", "per_extent": 2,
    "records": [)" + records + R"(]}], "fields": [{"name": "NO", "record_type": "ITEM", "type": 1}]})");
  const int handle = kesta::host_open_native((dir / "file.db").c_str(), kesta::HOST_O_RDWR | kesta::HOST_O_BINARY, 0);
  ASSERT_GE(handle, 0);
  std::vector<step> steps;
  kesta::reindex_options options;
  options.progress = [&](kesta::reindex_stage stage, std::int64_t done, std::int64_t total) {
    steps.push_back({stage, done, total});
  };
  kesta::reindex_result result = kesta::reindex_file(handle, options);
  kesta::host_close(handle);
  ASSERT_TRUE(kesta::reindex_succeeded(result)) << result.message;
  ASSERT_GT(steps.size(), 3u);
  int last = -1;
  for (const step& s : steps) {
    if (s.stage != kesta::reindex_stage::records_read) continue;
    EXPECT_GE(percent_of(s), last) << s.done << " of " << s.total;
    last = percent_of(s);
  }
  EXPECT_EQ(last, 100);
}

TEST(reindex_progress, the_line_never_shows_less_than_it_showed) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    kesta::reindex_progress line(stream, "IDXFIX");
    line.show(kesta::reindex_stage::records_read, 1, 3);
    line.show(kesta::reindex_stage::records_read, 1, 4);   // a total that grew
    line.show(kesta::reindex_stage::records_read, 2, 4);
    line.show(kesta::reindex_stage::slots_written, 1, 10);
    line.finish();
  }
  std::rewind(stream);
  std::string text;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) text += static_cast<char>(c);
  std::fclose(stream);
  EXPECT_EQ(text, "\rIDXFIX: records read 33%\rIDXFIX: records read 50%\n\rIDXFIX: slots written 10%\n");
}

}  // namespace
