// Opening a database: names, DBNAME, the dictionary database, load flags,
// passwords, the field-index hooks and date_type.
#include <cstring>

#include "dict_fixture.h"
#include "dict/field_index_hooks.h"

namespace {

using namespace kesta;
using namespace kesta_test;

// Each row pairs the return value with the buffer afterwards, because a refusal does not always
// leave the buffer alone: the 14-character name is turned away before copying, the backslash name
// only after it.
TEST(dbname_from_env, table) {
  const struct {
    const char* value;   // null: unset
    int result;
    const char* buffer;
    const char* why;
  } rows[] = {
      {nullptr, 0, "file.db", "unset: the caller's name stays"},
      {"", 0, "file.db", "empty: the caller's name stays"},
      {"other.db", 0, "other.db", "valid"},
      {"abcdefghij.db", 0, "abcdefghij.db", "13 characters is the longest"},
      {"abcdefghijk.db", -1, "file.db", "14 characters: refused, buffer unchanged"},
      {"a\\b.db", -1, "a\\b.db", "backslash: copied, then refused"},
  };
  for (const auto& r : rows) {
    scoped_env env("DBNAME", r.value);
    // Filled afresh for each row, since a call may overwrite it; the rows that expect file.db
    // depend on this start value.
    char buffer[DB_NAME_SIZE] = "file.db";
    EXPECT_EQ(dbname_from_env(buffer), r.result) << r.why;
    EXPECT_STREQ(buffer, r.buffer) << r.why;
  }
}

class db_open_test : public dict_test {};

TEST_F(db_open_test, dbname_replaces_the_user_database_name) {
  build_db(dir / "file.db", three_types);
  // One record type here against three in file.db, so NREC shows which file was really read, not
  // just which name was stored.
  build_db(dir / "other.db", R"({"record_types": [{"name": "ONLY"}]})");
  scoped_env env("DBNAME", "other.db");
  db_open("file.db", 0);
  EXPECT_STREQ(dict.db_name, "other.db");
  EXPECT_EQ(dict.NREC, 1);
  EXPECT_FALSE(dict.is_dictionary);
}

TEST_F(db_open_test, empty_dbname_keeps_the_callers_name) {
  build_db(dir / "file.db", three_types);
  scoped_env env("DBNAME", "");
  db_open("file.db", 0);
  EXPECT_STREQ(dict.db_name, "file.db");
  EXPECT_EQ(dict.NREC, 3);
}

// DBNAME names a database that exists and would open, so staying on kesta.db is a decision of
// db_open and not the result of a failed replacement. The password for field 1 is likewise there
// to be found, yet read_protect stays 0.
TEST_F(db_open_test, dictionary_database_is_never_replaced_and_reads_no_passwords) {
  build_db(dir / "kesta.db", R"({"record_types": [{"name": "MENU"}],
      "fields": [{"name": "TITLE", "record_type": 1, "type": 5, "length": 10}],
      "upasswd": [{"field": 1, "password": "pw"}]})");
  build_db(dir / "file.db", three_types);
  scoped_env env("DBNAME", "file.db");
  // A leftover value planted before the open; without it the later check for 0 could pass with
  // nothing cleared.
  field_index_header[0] = 77;
  db_open("kesta.db", 0);
  EXPECT_TRUE(dict.is_dictionary);
  EXPECT_STREQ(dict.db_name, "kesta.db");
  EXPECT_EQ(dict.NREC, 1);
  EXPECT_EQ(dict.read_protect[1], 0);
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_EQ(field_index_header[0], 0);   // cleared for the dictionary database too

  // Record access asking for file.db later stays on kesta.db.
  int handle = dict.volume_handles[0];
  // The database is already open, so this call only adds the record names. They come from
  // kesta.db, as MENU shows; file.db would have given CUST.
  db_open("file.db", LOAD_RECORD_NAMES);
  EXPECT_EQ(dict.volume_handles[0], handle);
  EXPECT_STREQ(dict.db_name, "kesta.db");
  EXPECT_STREQ(dict.record_names.entries[1], "MENU");
}

TEST_F(db_open_test, text_tables_load_once_each) {
  build_db(dir / "file.db", three_types);
  db_open("file.db", 0);
  EXPECT_EQ(dict.loaded_flags, 0);
  EXPECT_TRUE(dict.field_names.entries.empty());

  db_open("file.db", LOAD_FIELD_NAMES);
  ASSERT_EQ(dict.field_names.entries.size(), 6u);
  EXPECT_STREQ(dict.field_names.entries[3], "NAME");
  EXPECT_TRUE(dict.record_names.entries.empty());
  // The address of the loaded text is kept to detect a reload: the later calls must leave this
  // same buffer in place.
  const char* names_buffer = dict.field_names.buffer.data();

  db_open("file.db", LOAD_FIELD_NAMES | LOAD_RECORD_NAMES);
  // The flags of separate calls accumulate as bits, so this is the union of both loads.
  EXPECT_EQ(dict.loaded_flags, 6);
  EXPECT_EQ(dict.field_names.buffer.data(), names_buffer);   // not loaded again
  ASSERT_EQ(dict.record_names.entries.size(), 4u);
  EXPECT_STREQ(dict.record_names.entries[2], "ORDER");

  // A third call with a loaded flag loads nothing, and a file changed since
  // is not read again.
  patch_int16(dir / "file.db", 2, 999);
  db_open("file.db", LOAD_FIELD_NAMES);
  EXPECT_EQ(dict.field_names.buffer.data(), names_buffer);
  EXPECT_EQ(dict.NREC, 3);
}

TEST_F(db_open_test, first_call_with_flags_loads_them_and_every_table) {
  build_db(dir / "file.db", three_types);
  db_open("file.db", LOAD_ALL_TEXTS);
  EXPECT_EQ(dict.loaded_flags, 15);
  EXPECT_STREQ(dict.field_strings.entries[0], "Cust no");   // entry 0 is the first string
  EXPECT_STREQ(dict.field_strings.entries[5], "City");
  EXPECT_STREQ(dict.record_texts.entries[3], "Nothing here");
  EXPECT_STREQ(dict.record_names.entries[3], "EMPTY");
  // Tables indexed by record type have one element more than there are types, as numbering starts
  // at 1: three types give 4. The descriptor cache is counted in slots from 0 and gets 3.
  EXPECT_EQ(dict.current_record.size(), 4u);
  EXPECT_EQ(dict.desc_cache.size(), 3u);
  EXPECT_EQ(dict.desc_slot[1], NOT_CACHED);
  EXPECT_EQ(dict.desc_slot[3], NOT_CACHED);
  EXPECT_EQ(dict.next_slot, 0);
  EXPECT_EQ(dict.links[1].type_a, 1);
  EXPECT_EQ(dict.links[1].type_b, 2);
  EXPECT_EQ(dict.key_field[1], 1);
  EXPECT_EQ(dict.fields[4].type_code, 4);
}

// The recorded numbers are 1 for load, 2 for count and 3 for buffers. SetUp clears the record
// before each test, so the list holds this open's calls alone.
TEST_F(db_open_test, hooks_run_in_order_for_a_user_database) {
  build_db(dir / "file.db", three_types);
  field_index_header[5] = -1;
  db_open("file.db", 0);
  EXPECT_EQ(hooks.calls, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(hooks.count_argument, 4);
  EXPECT_EQ(field_index_header[5], 0);
}

TEST_F(db_open_test, passwords_number_every_full_record) {
  build_db(dir / "file.db", three_types);
  // Builds one 51-byte record: the field number in a five-character column, then the password,
  // padded with spaces. The field text must not exceed five characters, or the unsigned
  // subtraction wraps round.
  auto record = [](const std::string& field, const std::string& password) {
    std::string r = field + std::string(5 - field.size(), ' ') + password;
    return r + std::string(51 - r.size(), ' ');
  };
  std::string file = record("    2", "") +            // 1: no password, still counted
                     record("    3", "pw") +          // 2
                     record("   99", "pw") +          // 3: past NFLD, passed over
                     record("00005", "x") +           // 4
                     record("  3", "again") +         // 5: replaces record 2 for field 3
                     record("4abcd", "pw") +          // 6: digits stop at the letter
                     record("    1", "23pw") +        // 7: the number ends with its column
                     std::string("    2pw", 7);       // short last piece: ignored
  write_text(dir / "upasswd", file);
  db_open("file.db", 0);
  // Entries are record numbers counted from 1. Field 3 is set to 2 and then to 5 by the later
  // record. Field 1 gets 7 because its number stops at the column; read on, it would be 123, past
  // the last field. Field 2 stays 0: record 1 has no password and the 7-byte tail does not count
  // as record 8.
  const std::int16_t expected[] = {0, 7, 0, 5, 6, 4};
  for (int f = 0; f <= 5; ++f) EXPECT_EQ(dict.read_protect[f], expected[f]) << "field " << f;
}

TEST_F(db_open_test, a_read_only_password_file_still_protects) {
  build_db(dir / "file.db", three_types);
  std::string r = "    3pw";
  // Padded to the full 51 bytes, because a shorter piece would be ignored and leave field 3
  // unprotected.
  write_text(dir / "upasswd", r + std::string(51 - r.size(), ' '));
  fs::permissions(dir / "upasswd", fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  db_open("file.db", 0);
  EXPECT_EQ(dict.read_protect[3], 1);
}

TEST_F(db_open_test, missing_password_file_protects_nothing) {
  build_db(dir / "file.db", three_types);
  db_open("file.db", 0);
  for (auto p : dict.read_protect) EXPECT_EQ(p, 0);
}

// At most two characters are kept, so AMERICAN gives AM. Unset and empty differ: unset falls back
// to AM, while empty gives an empty date type.
TEST_F(db_open_test, date_type_from_datetp) {
  build_db(dir / "file.db", three_types);
  const struct {
    const char* value;
    const char* expected;
  } rows[] = {{nullptr, "AM"}, {"BX", "BX"}, {"AMERICAN", "AM"}, {"E", "E"}, {"", ""}};
  for (const auto& r : rows) {
    scoped_env env("DATETP", r.value);
    set_date_type();
    EXPECT_STREQ(dict.date_type, r.expected) << (r.value ? r.value : "unset");
  }
  // The last row left the date type empty, so ED can only come from db_open reading DATETP itself.
  scoped_env env("DATETP", "ED");
  db_open("file.db", 0);
  EXPECT_STREQ(dict.date_type, "ED");
}

}  // namespace
