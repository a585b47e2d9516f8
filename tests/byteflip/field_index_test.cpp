// field.idx as the conversion reads it when it opens the database: absent,
// empty, valid, invalid, unreadable, and counts no file can hold.
#include <gtest/gtest.h>

#include <optional>

#include "byteflip_fixture.h"
#include "conversion_source.h"

namespace kesta_test {
namespace {

// Runs a test variant of byteflip on databases with a field.idx beside them and checks how the
// index decides the outcome. The first test lets the conversion go through, so the index is judged
// when the converted database is opened; it compares the exit status, the errlog read back by
// entries_of, and the closing notice. The second stores the index in different byte orders and
// expects a refusal before the question when only the exchanged form is valid. An index is either
// described in the source through with_index or written as raw bytes over the file.
struct log_entry {
  std::string calling, offending, status, errno_line, notes;
  bool operator==(const log_entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// log_entry; without it a failed comparison would print raw bytes.
void PrintTo(const log_entry& e, std::ostream* os) {
  *os << "{" << e.calling << " | " << e.offending << " | " << e.status << " | " << e.errno_line << " | "
      << e.notes << "}";
}

// The entries of an errlog; an empty errno_line in `want` matches any.
std::vector<log_entry> entries_of(const fs::path& errlog) {
  std::vector<log_entry> entries;
  // Gives the rest of the line if it begins with the label. The rest may be empty, which is not
  // the same as no match.
  auto value = [](const std::string& line, const std::string& label) {
    return line.rfind(label, 0) == 0 ? std::optional<std::string>(line.substr(label.size())) : std::nullopt;
  };
  for (std::string line : read_lines(errlog)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();   // written in text mode
    // This label opens a new entry; the other labels fill in the latest one, and those that do not
    // occur stay empty.
    if (auto v = value(line, "Calling function: ")) entries.push_back({*v, "", "", "", ""});
    // Lines ahead of the first entry belong to none, and back() on an empty vector is undefined.
    if (entries.empty()) continue;
    if (auto v = value(line, "Offending function: ")) entries.back().offending = *v;
    // The two leading blanks are part of the label, because it has to match from the first
    // character of the line.
    if (auto v = value(line, "  Status: ")) entries.back().status = *v;
    if (auto v = value(line, "Errno: ")) entries.back().errno_line = *v;
    if (auto v = value(line, "Notes: ")) entries.back().notes = *v;
  }
  return entries;
}

std::vector<std::uint8_t> words_bytes(const std::vector<std::int16_t>& words) {
  std::vector<std::uint8_t> bytes(2 * words.size());
  // Copies the words in this machine's order, so the bytes form a native field.idx with whatever
  // counts the row wants.
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// The source with a field.idx item spliced in before its closing brace.
std::string with_index(const std::string& item) {
  std::string source = conversion_source();
  // The last closing brace ends the outermost object, so the item becomes one more member after
  // "links"; the leading comma joins it to them.
  source.insert(source.rfind('}'), ",\n  \"field_idx\": " + item + "\n");
  return source;
}

// Two outcomes are kept apart: a file whose header or arrays cannot be read, and one that reads
// well but whose contents fail the check.
const std::string unreadable = "Unable to read field.idx: the (B-tree) indexed fields index.";
const std::string invalid = "The (B-tree) indexed fields index, field.idx, is invalid.";
const std::string read_notes = "file: $DBPATH/field.idx.";
// This entry comes second, after the one from the function that found the trouble. The empty errno
// field accepts any value.
const log_entry dbherr_unreadable{"dbherr", "data dictionary function - see Notes", "0", "", unreadable};
const log_entry dbherr_invalid{"dbherr", "data dictionary function - see Notes", "0", "", invalid};

TEST(field_index, read_and_checked_when_the_converted_database_is_opened) {
  struct row {
    std::string item;                            // field_idx of the source, "" for none
    std::optional<std::vector<std::uint8_t>> raw;   // or these bytes as the file
    byte_order index_order;
    int status;
    std::vector<log_entry> log;
    const char* why;
  };
  using bo = byte_order;
  // A map entry is an index into descriptors, and the field number stands one behind it: with [0,
  // 5, 0, 0] and entry 2 the field is descriptors[3] = 0, which is refused. btmpndx counts from 1
  // and is repeated as errno. A negative number counts by its size. The source has 15 fields, so
  // 16 is the first one past the end. In the raw rows, 20000 items of 32 bits would need 80000
  // bytes, more than 65536.
  const std::vector<row> rows = {
      {"", std::nullopt, bo::native, 0, {}, "absent: no index"},
      {R"({"w0": 0, "descriptors": [0, 99], "btmapp": [0]})", std::nullopt, bo::native, 0, {},
       "w0 = 0: only the header is read"},
      {R"({"descriptors": [0, 5, 0, -13], "btmapp": [0, -1, 2], "third": [7], "longs": [1, 2]})",
       std::nullopt, bo::native, 0, {}, "a -1 entry is skipped, -13 counts as field 13"},
      {R"({"w0": 3, "descriptors": [0, 5], "btmapp": [0], "longs": []})", std::nullopt, bo::native, 0, {},
       "no 32-bit array"},
      {R"({"descriptors": [0, 5, 0, 0], "btmapp": [0, 2]})", std::nullopt, bo::native, 99,
       {{"recbtcnt", "", "1", "2", "btmpndx = 2, btmapp[btmpndx] = 2, fld = 0."}, dbherr_invalid},
       "field 0"},
      {R"({"descriptors": [0, 16], "btmapp": [0]})", std::nullopt, bo::native, 99,
       {{"recbtcnt", "", "1", "1", "btmpndx = 1, btmapp[btmpndx] = 0, fld = 16."}, dbherr_invalid},
       "a field past NFLD"},
      {R"({"w0": 2, "descriptors": [0, -16], "btmapp": [0]})", std::nullopt, bo::native, 99,
       {{"recbtcnt", "", "2", "1", "btmpndx = 1, btmapp[btmpndx] = 0, fld = 16."}, dbherr_invalid},
       "a negated field past NFLD"},
      {R"({"descriptors": [0, 5], "btmapp": [7]})", std::nullopt, bo::native, 99,
       {{"recbtcnt", "", "1", "1", "btmpndx = 1, btmapp[btmpndx] = 7, fld = 0."}, dbherr_invalid},
       "a map entry past the descriptor array"},
      {"", words_bytes({1, 32767, 1, 0, 0, 0}), bo::native, 99,
       {{"ifimlrd", "fread", "-1", "", read_notes}, dbherr_unreadable}, "word counts past 16 bits"},
      {"", words_bytes({1, -2, 1, 0, 0, 0, 0, 0}), bo::native, 99,
       {{"ifimlrd", "fread", "-1", "", read_notes}, dbherr_unreadable}, "a negative count"},
      {"", words_bytes({1, 1, 0, 0, 20000, 0, 5, 0}), bo::native, 99,
       {{"ifimlrd", "fread", "20000", "", read_notes}, dbherr_unreadable}, "a 32-bit array past 64 KiB"},
      {"", words_bytes({1, 0, 0, 0, -1, 0, 0}), bo::native, 99,
       {{"ifimlrd", "fread", "-1", "", read_notes}, dbherr_unreadable}, "a negative 32-bit count"},
      {"", words_bytes({1, 3, 0, 0, 0, 0, 5}), bo::native, 99,
       {{"ifimlrd", "fread", "4", "", read_notes}, dbherr_unreadable}, "fewer words than counted"},
      {"", std::vector<std::uint8_t>{1, 0, 2, 0, 1}, bo::native, 99,
       {{"rifihdr", "fread", "0", "", read_notes}, dbherr_unreadable}, "a header cut short"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // A new folder for each row: a failed run leaves its copy behind, and that copy would make the
    // next run refuse file.db.
    temp_dir dir("byteflip_fidx");
    // The database is stored with exchanged bytes in all rows, so there is something to convert
    // and the run reaches the open that reads the index.
    build_in_order(dir / "file.db", r.item.empty() ? conversion_source() : with_index(r.item),
                   byte_order::bytes, r.index_order);
    if (r.raw) write_bytes(dir / "field.idx", *r.raw);
    write_text(dir / "errlog", "");
    child_result result = run_byteflip(dir.path(), "file.db", "y\n", {}, byteflip_variant);
    EXPECT_EQ(result.status, r.status) << result.err;
    auto got = entries_of(dir / "errlog");
    // The loop indexes r.log by the size of got, so unequal sizes have to end the test here.
    ASSERT_EQ(got.size(), r.log.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      log_entry want = r.log[i];
      // Taking over the logged value makes this field match, while the other four are still
      // compared.
      if (want.errno_line.empty()) want.errno_line = got[i].errno_line;
      EXPECT_EQ(got[i], want) << "entry " << i << ": " << got[i].calling << " / " << got[i].notes;
    }
    if (r.status == 99) {
      // The catalogue's notice (there is no catalogue here, and it says
      // so), then where the original is.
      std::string notice = "\n\rMessage number 3.\n\rMessage number 5.\n\r"
                           "The message catalogue was not found: KESTA is not set.\n\r"
                           "\nThe original of file.db is kept in file.db.before-byteflip. To put it back:\n"
                           "\tcp file.db.before-byteflip file.db && rm file.db.before-byteflip\n";
      // The sizes are unsigned: with shorter output the subtraction below would wrap, and substr
      // would throw.
      ASSERT_GE(result.err.size(), notice.size());
      EXPECT_EQ(result.err.substr(result.err.size() - notice.size()), notice) << "the catalogue form";
      // The notice tells the user to restore from this copy, so it has to outlive the failed run.
      EXPECT_TRUE(fs::exists(dir / ("file.db" + std::string(copy_suffix))));
      // Searched in the raw text, where the carriage return that entries_of strips is still
      // present.
      EXPECT_NE(read_text(dir / "errlog").find("Program: unknown       \r\n"), std::string::npos)
          << "byteflip registers no name";
    }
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
  // Field 5 with its bytes exchanged reads 0x0500 = 1280, far past the 15 fields, so such an index
  // is valid in one order only. A zero reads the same in both: w0 = 0 means no index either way,
  // and field 0 is wrong either way, so that row is converted and ends with 99 at the open.
  const row rows[] = {
      {R"({"descriptors": [0, 5], "btmapp": [0]})", bo::bytes, 1, "the other byte order"},
      {R"({"descriptors": [0, 5, 0, -13], "btmapp": [0, -1, 2], "longs": [1, 2]})", bo::both, 1,
       "the other byte and word order"},
      {R"({"descriptors": [0, 5], "btmapp": [0]})", bo::native, 0, "this machine's order"},
      {R"({"w0": 0, "descriptors": [0, 99], "btmapp": [0]})", bo::bytes, 0, "no index reads the same both ways"},
      {R"({"descriptors": [0, 0], "btmapp": [0]})", bo::bytes, 99, "wrong in either order: left to the open"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_fidx_order");
    // The database needs conversion in all rows; only the order of the index varies, so it alone
    // decides the status.
    build_in_order(dir / "file.db", with_index(r.item), byte_order::both, r.index_order);
    auto original = read_bytes(dir / "file.db");
    auto index = read_bytes(dir / "field.idx");
    // The answer is yes, so an unchanged file is due to the refusal and not to the answer.
    child_result result = run_byteflip(dir.path(), "file.db", "y\n", {}, byteflip_variant);
    EXPECT_EQ(result.status, r.status) << result.err;
    EXPECT_EQ(read_bytes(dir / "field.idx"), index) << "field.idx is never changed";
    // The rows with 0 and 99 do convert the file, so the checks below hold only for a refusal.
    if (r.status != 1) continue;
    EXPECT_TRUE(result.err.ends_with(refusal)) << result.err;
    EXPECT_EQ(result.err.find("Proceed?"), std::string::npos);
    EXPECT_EQ(read_bytes(dir / "file.db"), original);
    // The exact list also rules out a copy or an errlog left by the refused run.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"field.idx", "file.db"}));
  }
}

}  // namespace
}  // namespace kesta_test
