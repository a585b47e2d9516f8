// field.idx as the conversion reads it when it opens the database: absent,
// empty, valid, invalid, unreadable, and counts no file can hold.
#include <gtest/gtest.h>

#include <optional>

#include "byteflip_fixture.h"
#include "conversion_source.h"

namespace kesta_test {
namespace {

// The words are copied as they lie in memory, so the bytes come out in this machine's order.
std::vector<std::uint8_t> words_bytes(const std::vector<std::int16_t>& words) {
  std::vector<std::uint8_t> bytes(2 * words.size());
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// The source with a field.idx item spliced in before its closing brace.
std::string with_index(const std::string& item) {
  std::string source = conversion_source();
  // The last brace closes the whole object, and the leading comma relies on the object already
  // having a member.
  source.insert(source.rfind('}'), ",\n  \"field_idx\": " + item + "\n");
  return source;
}

// One the open would refuse is found before the question, named, and the
// file left as it was with no copy; the hooks' own answers and log entries
// are tested beside them (field_index_hooks_test.cpp).
TEST(field_index, read_and_checked_before_the_question_and_when_the_database_is_opened) {
  struct row {
    std::string item;                            // field_idx of the source, "" for none
    std::optional<std::vector<std::uint8_t>> raw;   // or these bytes as the file
    std::string damage;                          // "" when it converts
    const char* why;
  };
  // In the third row map entry 1 is 0, so descriptor word 1 gives field 5; entry 2 is -1 and is
  // skipped; entry 3 is 2, so word 3 gives -13, taken as 13. The 20 bytes needed in the last row
  // but one are the 12-byte header and 2 * (3 + 0 + 1) for three descriptors and the unused map
  // entry.
  const std::vector<row> rows = {
      {"", std::nullopt, "", "absent: no index"},
      {R"({"w0": 0, "descriptors": [0, 99], "btmapp": [0]})", std::nullopt, "", "w0 = 0: only the header is read"},
      {R"({"descriptors": [0, 5, 0, -13], "btmapp": [0, -1, 2], "third": [7], "longs": [1, 2]})", std::nullopt, "",
       "a -1 entry is skipped, -13 counts as field 13"},
      {R"({"w0": 3, "descriptors": [0, 5], "btmapp": [0], "longs": []})", std::nullopt, "", "no 32-bit array"},
      {R"({"descriptors": [0, 5, 0, 0], "btmapp": [0, 2]})", std::nullopt,
       "its map entry 2 (2) names field 0, and the database has fields 1 to 15", "field 0"},
      {R"({"descriptors": [0, 16], "btmapp": [0]})", std::nullopt,
       "its map entry 1 (0) names field 16, and the database has fields 1 to 15", "a field past NFLD"},
      {R"({"w0": 2, "descriptors": [0, -16], "btmapp": [0]})", std::nullopt, "names field 16",
       "a negated field past NFLD"},
      {R"({"descriptors": [0, 5], "btmapp": [7]})", std::nullopt, "its map entry 1 (7) names field 0",
       "a map entry past the descriptor array"},
      {"", words_bytes({1, 32767, 1, 0, 0, 0}), "its counts 32767, 1, 0 and 0 are no index's",
       "word counts past 16 bits"},
      {"", words_bytes({1, -2, 1, 0, 0, 0, 0, 0}), "its counts -2, 1, 0 and 0 are no index's", "a negative count"},
      {"", words_bytes({1, 1, 0, 0, 20000, 0, 5, 0}), "are no index's", "a 32-bit array past 64 KiB"},
      {"", words_bytes({1, 0, 0, 0, -1, 0, 0}), "are no index's", "a negative 32-bit count"},
      {"", words_bytes({1, 3, 0, 0, 0, 0, 5}), "it holds 14 bytes, and its counts need 20",
       "fewer words than counted"},
      {"", std::vector<std::uint8_t>{1, 0, 2, 0, 1}, "it is shorter than its 12-byte header", "a header cut short"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_fidx");
    // The database is in the other byte order and needs converting, but its index is native, so no
    // row is refused for the order of the index.
    build_in_order(dir / "file.db", r.item.empty() ? conversion_source() : with_index(r.item), byte_order::bytes,
                   byte_order::native);
    // This comes after the build so that these bytes are the field.idx byteflip finds.
    if (r.raw) write_bytes(dir / "field.idx", *r.raw);
    write_text(dir / "errlog", "");
    auto original = read_bytes(dir / "file.db");
    child_result result = run_byteflip(dir.path(), "file.db", "y\n", {}, byteflip_variant);
    // The hooks leave a log entry when they refuse an index, so an empty errlog shows that
    // byteflip's own check came first.
    EXPECT_EQ(read_text(dir / "errlog"), "");
    // A good index lets the conversion go ahead, so the checks below, which expect an untouched
    // file, are for refusals only.
    if (r.damage.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      continue;
    }
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("field.idx, the field index of file.db, is damaged: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(r.damage), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with(".\nfile.db was not modified.\n")) << result.err;
    EXPECT_EQ(result.err.find("Proceed?"), std::string::npos);
    EXPECT_EQ(read_bytes(dir / "file.db"), original);
    // The whole folder is compared, so a safety copy left behind fails the row. Each damaged row
    // has an index, from its item or its raw bytes, so field.idx is always in the list.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"errlog", "field.idx", "file.db"}));
  }
}

}  // namespace
}  // namespace kesta_test

namespace kesta_test {
namespace {

// A field.idx the open would refuse as stored but take with its bytes
// exchanged is found before the question: the file is left as it was.
TEST(field_index, one_written_in_the_other_byte_order_is_refused_before_the_question) {
  const std::string refusal =
      "field.idx, the field index of file.db, is written in the other byte order, and byteflip does not convert it:\n"
      "move it aside (its indexes must be built again for the converted file) and run byteflip again.\n"
      "file.db was not modified.\n";
  struct row {
    std::string item;
    byte_order index_order;
    int status;
    const char* why;
  };
  using bo = byte_order;
  // Exchanging bytes turns the descriptor count 2 into 512, more than the file holds, so the first
  // row fails as stored and passes once exchanged. In the last row the descriptor names field 0,
  // which reads the same in both orders, so no exchange helps and it counts as damage.
  const row rows[] = {
      {R"({"descriptors": [0, 5], "btmapp": [0]})", bo::bytes, 1, "the other byte order"},
      {R"({"descriptors": [0, 5, 0, -13], "btmapp": [0, -1, 2], "longs": [1, 2]})", bo::both, 1,
       "the other byte and word order"},
      {R"({"descriptors": [0, 5], "btmapp": [0]})", bo::native, 0, "this machine's order"},
      {R"({"w0": 0, "descriptors": [0, 99], "btmapp": [0]})", bo::bytes, 0, "no index reads the same both ways"},
      {R"({"descriptors": [0, 0], "btmapp": [0]})", bo::bytes, 1, "wrong in either order: damaged"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_fidx_order");
    // The database is foreign in the same way in each row and only the order of the index varies,
    // so a difference in outcome comes from the index.
    build_in_order(dir / "file.db", with_index(r.item), byte_order::both, r.index_order);
    auto original = read_bytes(dir / "file.db");
    auto index = read_bytes(dir / "field.idx");
    child_result result = run_byteflip(dir.path(), "file.db", "y\n", {}, byteflip_variant);
    EXPECT_EQ(result.status, r.status) << result.err;
    EXPECT_EQ(read_bytes(dir / "field.idx"), index) << "field.idx is never changed";
    if (r.status != 1) continue;
    // The word "damaged" in why picks the message expected here, so that text is test data and not
    // just a label.
    if (std::string(r.why).find("damaged") != std::string::npos)
      EXPECT_NE(result.err.find("field.idx, the field index of file.db, is damaged: "), std::string::npos) << result.err;
    else
      EXPECT_TRUE(result.err.ends_with(refusal)) << result.err;
    EXPECT_EQ(result.err.find("Proceed?"), std::string::npos);
    EXPECT_EQ(read_bytes(dir / "file.db"), original);
    // No errlog is made beforehand, so the list also shows that a refusal does not create one.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"field.idx", "file.db"}));
  }
}

}  // namespace
}  // namespace kesta_test
