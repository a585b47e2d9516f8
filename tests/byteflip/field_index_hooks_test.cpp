// The field-index hooks as the database open runs them: what they answer
// for each field.idx and the log entries they leave. (byteflip refuses a
// field.idx they would refuse before its question; the hooks still stand
// behind that check.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "dict/field_index_hooks.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace {

using namespace kesta_test;

// Entries compare by value across all five strings, which lets the table rows be checked against
// the log with a single EXPECT_EQ.
struct log_entry {
  std::string calling, offending, status, errno_line, notes;
  bool operator==(const log_entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison of entries fails, so it
// must stay in the namespace of log_entry.
void PrintTo(const log_entry& e, std::ostream* os) {
  *os << "{" << e.calling << " | " << e.offending << " | " << e.status << " | " << e.errno_line << " | " << e.notes
      << "}";
}

// A "Calling function: " line starts a new entry, and each labelled line after it fills a field of
// the newest one. A label missing from the log leaves its field empty, which is what the empty
// strings in the rows match.
std::vector<log_entry> entries_of(const fs::path& errlog) {
  std::vector<log_entry> entries;
  auto value = [](const std::string& line, const std::string& label) {
    return line.rfind(label, 0) == 0 ? std::optional<std::string>(line.substr(label.size())) : std::nullopt;
  };
  for (std::string line : read_lines(errlog)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();   // written in text mode
    if (auto v = value(line, "Calling function: ")) entries.push_back({*v, "", "", "", ""});
    // Lines before the first entry belong to none, and back() on an empty vector is undefined.
    if (entries.empty()) continue;
    if (auto v = value(line, "Offending function: ")) entries.back().offending = *v;
    if (auto v = value(line, "  Status: ")) entries.back().status = *v;
    if (auto v = value(line, "Errno: ")) entries.back().errno_line = *v;
    if (auto v = value(line, "Notes: ")) entries.back().notes = *v;
  }
  return entries;
}

std::vector<std::uint8_t> words_bytes(const std::vector<std::int16_t>& words) {
  std::vector<std::uint8_t> bytes(2 * words.size());
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// A field.idx: its header, the descriptor array, btmapp (entry 0, unused,
// then entries 1 on), no third array and no 32-bit array.
std::vector<std::uint8_t> index_file(const std::vector<std::int16_t>& descriptors, const std::vector<std::int16_t>& btmapp,
                                     std::int16_t w0 = 1) {
  // Six header words come first: index_file({0, 5}, {0}) gives 1, 2, 1, 0, 0, 0, then 0, 5, then
  // 0, 0, which is 20 bytes. The btmapp count leaves out the unused entry 0.
  std::vector<std::int16_t> words = {w0, static_cast<std::int16_t>(descriptors.size()),
                                     static_cast<std::int16_t>(btmapp.size()), 0, 0, 0};
  words.insert(words.end(), descriptors.begin(), descriptors.end());
  words.push_back(0);
  words.insert(words.end(), btmapp.begin(), btmapp.end());
  return words_bytes(words);
}

const std::string read_notes = "file: $DBPATH/field.idx.";

TEST(field_index_hooks, answer_and_log_as_the_open_maps_them) {
  struct row {
    std::vector<std::uint8_t> file;
    int load, count;   // field_index_load, then recbtcnt when the load answered 0
    std::vector<log_entry> log;
    const char* why;
  };
  // A map entry holds the position of a descriptor pair whose second word names the field: {0, 5,
  // 0, 0} with {0, 2} gives field 5 for entry 1 and field 0 for entry 2, which is refused. In the
  // recbtcnt entries the status equals w0 and the Errno line equals btmpndx.
  const row rows[] = {
      {index_file({0, 5}, {0}), 0, 0, {}, "field 5 of 15"},
      {index_file({0, 5, 0, 0}, {0, 2}), 0, -1, {{"recbtcnt", "", "1", "2", "btmpndx = 2, btmapp[btmpndx] = 2, fld = 0."}},
       "field 0"},
      {index_file({0, 16}, {0}), 0, -1, {{"recbtcnt", "", "1", "1", "btmpndx = 1, btmapp[btmpndx] = 0, fld = 16."}},
       "a field past NFLD"},
      {index_file({0, -16}, {0}, 2), 0, -1,
       {{"recbtcnt", "", "2", "1", "btmpndx = 1, btmapp[btmpndx] = 0, fld = 16."}}, "a negated field past NFLD"},
      {index_file({0, 5}, {7}), 0, -1, {{"recbtcnt", "", "1", "1", "btmpndx = 1, btmapp[btmpndx] = 7, fld = 0."}},
       "a map entry past the descriptor array"},
      {words_bytes({1, 32767, 1, 0, 0, 0}), -4, 0, {{"ifimlrd", "fread", "-1", "", read_notes}}, "word counts past 16 bits"},
      {words_bytes({1, -2, 1, 0, 0, 0, 0, 0}), -4, 0, {{"ifimlrd", "fread", "-1", "", read_notes}}, "a negative count"},
      {words_bytes({1, 1, 0, 0, 20000, 0, 5, 0}), -4, 0, {{"ifimlrd", "fread", "20000", "", read_notes}},
       "a 32-bit array past 64 KiB"},
      {words_bytes({1, 0, 0, 0, -1, 0, 0}), -4, 0, {{"ifimlrd", "fread", "-1", "", read_notes}}, "a negative 32-bit count"},
      {words_bytes({1, 3, 0, 0, 0, 0, 5}), -4, 0, {{"ifimlrd", "fread", "4", "", read_notes}}, "fewer words than counted"},
      {std::vector<std::uint8_t>{1, 0, 2, 0, 1}, -4, 0, {{"rifihdr", "fread", "0", "", read_notes}}, "a header cut short"},
  };
  temp_dir dir("byteflip_hooks");
  ASSERT_EQ(setenv("DBPATH", dir.path().c_str(), 1), 0);
  kesta::dict.NREC = 3;
  kesta::dict.NFLD = 15;
  kesta::dict.fields.assign(16, {});
  // Fields 1 to 15 get record types from 1 to 3, so none has type 4 and recbtcnt(4) answers 0 for
  // a good index.
  for (int f = 1; f <= 15; ++f) kesta::dict.fields[static_cast<std::size_t>(f)].record_type = static_cast<std::int16_t>(1 + f % 3);
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    write_bytes(dir / "field.idx", r.file);
    write_text(dir / "errlog", "");
    // The header is a global that outlives a row, so what one row loaded must not be there for the
    // next.
    std::memset(kesta::field_index_header, 0, sizeof kesta::field_index_header);
    std::int16_t load = kesta::field_index_load();
    EXPECT_EQ(load, r.load);
    if (load == 0) {
      EXPECT_EQ(kesta::recbtcnt(4), r.count);
    }
    auto got = entries_of(dir / "errlog");
    // The sizes must agree before the loop uses positions in got to index r.log.
    ASSERT_EQ(got.size(), r.log.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      log_entry want = r.log[i];
      // An empty errno_line in the table accepts whatever was logged, as the fread rows need.
      if (want.errno_line.empty()) want.errno_line = got[i].errno_line;
      EXPECT_EQ(got[i], want) << "entry " << i;
    }
  }
  unsetenv("DBPATH");
}

}  // namespace
