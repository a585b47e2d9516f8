// Failures of the open end through dbherr: status 99 and a log entry whose
// notes name the file and what is wrong. Each row runs in a child process.
#include <functional>
#include <ostream>

#include "dict_fixture.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// One way to spoil a good file.db, with the notes the failed open must log.
struct fatal_row {
  // Also the key that notes_start compares and the source of the test's name, so rewording it can
  // change which notes are expected.
  const char* why;
  std::function<void(const fs::path& db)> damage;   // applied to a good file.db
  // Selects the text blocks to load. Damage inside a block is tested with the flag that makes the
  // open read that block.
  int flags;
  // Null when the message includes the file's length; notes_start then supplies its beginning.
  const char* notes;
};

void PrintTo(const fatal_row& row, std::ostream* os) { *os << row.why; }

// Offsets for 3 record types, 5 fields and 1 link, the counts in three_types; a change there must
// be made here too. The schema ends at x3, so a file of x3 - 1 bytes is one byte short of it.
const long x3 = text_area_x(3, 5, 1);
// Two 16-bit block positions are patched from here: the field string block's at y3 and the
// record-type name block's at y3 + 2. Cutting the file to y3 + 2 bytes keeps the first and loses
// the second.
const long y3 = text_area_y(3, 5, 1);

// Each header row changes one count and leaves the others good, so the notes must name that count.
// 256 is the first NREC above the limit.
const fatal_row damaged_files[] = {
    {"shorter than its header", [](const fs::path& db) { truncate_to(db, 200); }, 0,
     "Data base file file.db is too short for its header (200 bytes)"},
    {"empty file", [](const fs::path& db) { truncate_to(db, 0); }, 0,
     "Data base file file.db is too short for its header (0 bytes)"},
    {"NREC above 255", [](const fs::path& db) { patch_int16(db, HDR_NREC, 256); }, 0,
     "Data base file file.db: NREC 256 is outside 0 to 255"},
    {"NREC negative", [](const fs::path& db) { patch_int16(db, HDR_NREC, -1); }, 0,
     "Data base file file.db: NREC -1 is outside 0 to 255"},
    {"NFLD negative", [](const fs::path& db) { patch_int16(db, HDR_NFLD, -3); }, 0,
     "Data base file file.db: NFLD -3 is negative"},
    {"NLINK below -1", [](const fs::path& db) { patch_int16(db, HDR_NLINK, -2); }, 0,
     "Data base file file.db: NLINK -2 is below -1"},
    {"X at 32768 or more", [](const fs::path& db) { patch_int16(db, HDR_NFLD, 2720); }, 0,
     "Data base file file.db: its text area would start at byte 33276, past 32767 "
     "(NREC 3, NFLD 2720, NLINK 1)"},
    {"NREC larger than the file holds", [](const fs::path& db) { patch_int16(db, HDR_NREC, 200); }, 0,
     nullptr},
    {"cut inside the schema", [](const fs::path& db) { truncate_to(db, static_cast<std::uintmax_t>(x3 - 1)); }, 0,
     nullptr},
    {"cut inside the text area", [](const fs::path& db) { truncate_to(db, static_cast<std::uintmax_t>(y3 + 2)); },
     LOAD_FIELD_NAMES | LOAD_RECORD_NAMES, nullptr},
    {"field string block past the end", [](const fs::path& db) { patch_int16(db, y3, 30000); },
     LOAD_FIELD_STRINGS, nullptr},
    {"record name block past the end", [](const fs::path& db) { patch_int16(db, y3 + 2, 30000); },
     LOAD_RECORD_NAMES, nullptr},
};

// Rows whose notes depend on the file's length give the start of them here.
const char* notes_start(const fatal_row& row) {
  std::string why = row.why;
  if (why == "NREC larger than the file holds" || why == "cut inside the schema")
    return "Data base file file.db is too short for its schema (";
  if (why == "cut inside the text area") return "Data base file file.db is too short for its text area (";
  if (why == "field string block past the end")
    return "Data base file file.db is too short for its field string block (";
  // Reached by whatever was not matched above, so a new row with null notes needs a branch of its
  // own unless this text fits it.
  return "Data base file file.db is too short for its record-type name block (";
}

class damaged_file : public dict_test, public ::testing::WithParamInterface<fatal_row> {};

TEST_P(damaged_file, ends_through_dbherr_with_notes) {
  const fatal_row& row = GetParam();
  build_db(dir / "file.db", three_types);
  row.damage(dir / "file.db");
  // The log has to exist beforehand, because a report does not create one.
  write_text(dir / "errlog", "");
  // The open ends its process, so it runs in a child; the parent then reads the log file the child
  // wrote. The empty pattern accepts whatever appears on standard error.
  EXPECT_EXIT(db_open("file.db", row.flags), ::testing::ExitedWithCode(99), "");
  std::string log = logged();
  EXPECT_NE(log.find("Calling function: dbherr"), std::string::npos) << log;
  if (row.notes != nullptr) {
    EXPECT_TRUE(has_notes(log, row.notes)) << log;
  } else {
    EXPECT_NE(log.find(std::string("Notes: ") + notes_start(row)), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(table, damaged_file, ::testing::ValuesIn(damaged_files),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "NLINK below -1" becomes NLINK_below__1. Two texts that differ only
                           // in punctuation would clash.
                           std::string name = info.param.why;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Names and hooks that end the open.
struct open_failure {
  // Used unchanged as the test's name, so it must be made of letters, digits and underscores and
  // be unique.
  const char* why;
  // When set, it is used ahead of the name passed in: with gone.db here, the notes report gone.db
  // although file.db exists.
  const char* dbname;      // null: unset
  const char* name;        // passed to db_open
  // What the index hooks answer; 0 lets the open go on. A -2 from either means out of memory,
  // while -4 from the load means unreadable and -1 from the count means invalid.
  std::int16_t load_result;
  std::int16_t count_result;
  const char* notes;
};

// file.db itself is good in each row, so the failure comes from the name or from a hook.
const open_failure open_failures[] = {
    {"dbname_of_14_characters", "abcdefghijk.db", "file.db", 0, 0, "Invalid data base name : file.db"},
    {"dbname_with_backslash", "a\\b.db", "file.db", 0, 0, "Invalid data base name : a\\b.db"},
    {"name_past_15_characters", nullptr, "abcdefghijklm.db", 0, 0, "Invalid data base name : abcdefghijklm.db"},
    {"no_such_file", nullptr, "none.db", 0, 0, "Unable to open data base file : none.db"},
    {"dbname_names_no_file", "gone.db", "file.db", 0, 0, "Unable to open data base file : gone.db"},
    {"index_load_out_of_memory", nullptr, "file.db", -2, 0, "Insufficient memory for data dictionary"},
    {"index_unreadable", nullptr, "file.db", -4, 0, "Unable to read field.idx: the (B-tree) indexed fields index."},
    {"index_count_out_of_memory", nullptr, "file.db", 0, -2, "Insufficient memory for data dictionary"},
    {"index_invalid", nullptr, "file.db", 0, -1, "The (B-tree) indexed fields index, field.idx, is invalid."},
};

void PrintTo(const open_failure& row, std::ostream* os) { *os << row.why; }

class failed_open : public dict_test, public ::testing::WithParamInterface<open_failure> {};

TEST_P(failed_open, ends_through_dbherr_with_notes) {
  const open_failure& row = GetParam();
  build_db(dir / "file.db", three_types);
  write_text(dir / "errlog", "");
  // The variable and the hook results must be in place before EXPECT_EXIT, since the child works
  // with what is set by then. SetUp clears the hooks again for the next row.
  scoped_env env("DBNAME", row.dbname);
  hooks.load_result = row.load_result;
  hooks.count_result = row.count_result;
  EXPECT_EXIT(db_open(row.name, 0), ::testing::ExitedWithCode(99), "");
  EXPECT_TRUE(has_notes(logged(), row.notes)) << logged();
}

INSTANTIATE_TEST_SUITE_P(table, failed_open, ::testing::ValuesIn(open_failures),
                         [](const auto& info) { return std::string(info.param.why); });

}  // namespace
