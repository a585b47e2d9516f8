// What IDXFIX refuses, and that a refused file keeps every byte; its usage.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/layout.h"
#include "idxfix_fixture.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"

namespace {

using namespace kesta_test;

const char* const small_source = R"({"header": {"hash_slots": 17}, "record_types": [
  {"name": "CUST", "key_field": "NO", "records": [
    {"fields": {"NO": "A1"}}, {"fields": {"NO": "B2"}}, {"fields": {"NO": "C3"}}]}],
  "fields": [{"name": "NO", "record_type": "CUST", "type": 5, "length": 2}]})";

std::string with_slots(int slots) {
  std::string s = small_source;
  return s.replace(s.find("17"), 2, std::to_string(slots));
}

void patch(const fs::path& file, long at, const void* bytes, std::size_t count) {
  std::vector<std::uint8_t> image = read_bytes(file);
  std::memcpy(image.data() + at, bytes, count);
  write_bytes(file, image);
}

kesta::db_header header_of(const fs::path& file) {
  kesta::db_header h{};
  kesta::read_header(read_bytes(file).data(), h);
  return h;
}

class refusal : public ::testing::Test {
 protected:
  temp_dir dir{"kesta_idxfix"};
  fs::path file = dir / "file.db";
};

TEST_F(refusal, files_that_cannot_be_reindexed_keep_every_byte) {
  const struct {
    const char* why;
    std::function<void(const fs::path&)> make;
    std::string says;
  } rows[] = {
      {"not a database",
       [](const fs::path& f) { write_text(f, std::string(400, 'x')); },
       "it is not a database: NREC 30840 lies outside 0 to 255"},
      {"shorter than a header", [](const fs::path& f) { write_text(f, "kesta"); }, "shorter than the 376 bytes"},
      {"another byte order, not converted",
       [](const fs::path& f) { build_in_order(f, small_source, byte_order::bytes); },
       "written with another byte order (its bytes are exchanged): convert it with byteflip first"},
      {"another word order, not converted",
       [](const fs::path& f) { build_in_order(f, small_source, byte_order::words); },
       "(its words are exchanged)"},
      {"a table too small for the keys and an empty slot",
       [](const fs::path& f) { build_in_order(f, with_slots(3)); },
       "its hash table has 3 slots, and the 3 keyed records in use need 4"},
      {"more keys than slots (one record was kept out of the table)",
       [](const fs::path& f) {
         std::string source = with_slots(3);
         const std::string last = "{\"fields\": {\"NO\": \"C3\"}}";
         source.replace(source.find(last), last.size(), last + ", {\"fields\": {\"NO\": \"D4\"}, \"hash\": false}");
         build_in_order(f, source);
       },
       "its hash table has 3 slots, and the 4 keyed records in use need 5"},
      {"two records with one key",
       [](const fs::path& f) {
         build_in_order(f, R"({"record_types": [{"name": "CUST", "key_field": "NO", "records": [
           {"fields": {"NO": "A1"}}, {"fields": {"NO": "B2"}}, {"fields": {"NO": "A1"}}]}],
           "fields": [{"name": "NO", "record_type": "CUST", "type": 5, "length": 2}]})");
       },
       "records 1 and 3 of record type 1 (CUST) have the same key: a search could only find the first"},
      {"two records with one key among more than the duplicate check takes in one pass",
       [](const fs::path& f) {
         std::string records;
         for (int n = 1; n <= 14; ++n)
           records += std::string(n == 1 ? "" : ", ") + "{\"fields\": {\"NO\": " + std::to_string(n == 12 ? 5 : n) + "}}";
         build_in_order(f, R"({"header": {"hash_slots": 16}, "record_types": [{"name": "ITEM", "key_field": "NO",
           "records": [)" + records + R"(]}], "fields": [{"name": "NO", "record_type": "ITEM", "type": 1}]})");
       },
       "records 5 and 12 of record type 1 (ITEM) have the same key"},
      {"a key field that does not start at word 3",
       [](const fs::path& f) {
         build_in_order(f, small_source);
         const kesta::db_header h = header_of(f);
         const std::int16_t offset = 4;
         patch(f, kesta::field_table_position(h.NREC, h.NLINK) + kesta::FIELD_ENTRY_SIZE + kesta::FLD_OFFSET, &offset, 2);
       },
       "record type 1 (CUST): its key field 1 starts at word 4"},
      {"records that lie in the hash table",
       [](const fs::path& f) {
         // Records of 300 words from the block the table starts in.
         build_in_order(f, small_source);
         const kesta::db_header h = header_of(f);
         const std::int32_t block = 2 * h.HTLSTRT / kesta::BLOCK_BYTES;
         const std::int16_t length = 300;
         patch(f, kesta::descriptor_position(1) + kesta::DESC_EXTENT_START, &block, 4);
         patch(f, kesta::schema_start(h.NREC) + 2 * (h.NREC + 1) + 2, &length, 2);
         fs::resize_file(f, 8192);
       },
       "records 1 to 3 lie in the hash table"},
      {"a table past the end of the file",
       [](const fs::path& f) {
         build_in_order(f, small_source);
         fs::resize_file(f, 2 * static_cast<std::uintmax_t>(header_of(f).HTLSTRT) + 10);
       },
       "its hash table runs past the end of the file"},
  };
  for (const auto& row : rows) {
    fs::remove(file);
    row.make(file);
    const std::vector<std::uint8_t> before = read_bytes(file);
    child_result r = run_idxfix(dir.path(), "file.db");
    EXPECT_EQ(r.status, 1) << row.why;
    EXPECT_EQ(r.out, "") << row.why;
    EXPECT_NE(r.err.find("IDXFIX: file.db: "), std::string::npos) << row.why << "\n" << r.err;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << row.why << "\n" << r.err;
    EXPECT_NE(r.err.find("(nothing was written)"), std::string::npos) << row.why << "\n" << r.err;
    EXPECT_EQ(read_bytes(file), before) << row.why;
  }
}

// A byteflip stopped dead leaves its safety copy beside the file; only a
// conversion that finished (its copy renamed .done) may be reindexed.
TEST_F(refusal, a_file_whose_conversion_did_not_finish_is_left_alone) {
  const struct {
    const char* stopped_at;
    bool refused;
  } rows[] = {{"I", true}, {"II", true}, {"III", true}, {"complete", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stopped_at);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    build_in_order(file, small_source, byte_order::both);
    child_result flip = run_in(dir.path(), "echo y | " + shell_quoted(BYTEFLIP_TEST_VARIANT) + " file.db",
                               std::string("BYTEFLIP_STOP_AT=") + row.stopped_at);
    ASSERT_EQ(flip.status, 128 + 9) << flip.err;
    const std::vector<std::uint8_t> before = read_bytes(file);
    child_result r = run_idxfix(dir.path(), "file.db");
    if (!row.refused) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("IDXFIX: file.db: a conversion by byteflip did not finish: its safety copy "
                         "file.db.before-byteflip is still there"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\tcp file.db.before-byteflip file.db && rm file.db.before-byteflip\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_bytes(file), before);
    // The advice, followed, ends in a file that is rebuilt.
    EXPECT_EQ(run_in(dir.path(), "cp file.db.before-byteflip file.db && rm file.db.before-byteflip && echo y | " +
                                     shell_quoted(byteflip_program) + " file.db").status, 0);
    EXPECT_EQ(run_idxfix(dir.path(), "file.db").status, 0);
  }
}

TEST_F(refusal, the_dictionary_only_when_asked_for) {
  build_in_order(dir / "kesta.db", with_slots(17));
  patch(dir / "kesta.db", 2L * header_of(dir / "kesta.db").HTLSTRT + 2, "\x07\x00\x00\x00", 4);
  const std::vector<std::uint8_t> before = read_bytes(dir / "kesta.db");
  fs::create_symlink("kesta.db", dir / "link.db");
  for (const char* name : {"kesta.db", "./kesta.db", "link.db"}) {
    child_result r = run_idxfix(dir.path(), name);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("is the data dictionary: rebuild its hash table only with IDXFIX -dictionary"),
              std::string::npos) << name << "\n" << r.err;
    EXPECT_EQ(read_bytes(dir / "kesta.db"), before) << name;
  }
  child_result r = run_idxfix(dir.path(), "-dictionary kesta.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_bytes(dir / "kesta.db"), before);
}

TEST_F(refusal, a_file_another_program_holds_is_left_alone) {
  build_in_order(file, small_source);
  patch(file, 2L * header_of(file).HTLSTRT + 2, "\x07\x00\x00\x00", 4);
  const std::vector<std::uint8_t> before = read_bytes(file);
  const int handle = kesta::host_open_native(file.c_str(), kesta::HOST_O_RDONLY | kesta::HOST_O_BINARY, 0);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(kesta::host_lock(handle, kesta::host_lock_kind::shared), kesta::host_lock_result::taken);
  child_result r = run_idxfix(dir.path(), "file.db");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "IDXFIX: file.db is in use by another program: nothing was changed; try again once it has finished\n");
  EXPECT_EQ(read_bytes(file), before);
  kesta::host_close(handle);
  r = run_idxfix(dir.path(), "file.db");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(refusal, usage_and_files_that_cannot_be_opened) {
  build_in_order(file, small_source);
  const struct {
    std::string args;
    int status;
    std::string says;
  } rows[] = {
      {"", 2, "usage: IDXFIX [-dictionary] filename\n"},
      {"-v file.db", 2, "usage: IDXFIX"},
      {"file.db other.db", 2, "usage: IDXFIX"},
      {"-dictionary", 2, "usage: IDXFIX"},
      {"missing.db", 1, "IDXFIX: cannot open missing.db: No such file or directory\n"},
      {".", 1, "IDXFIX: cannot open .: it is not a plain file\n"},
      {"/dev/null", 1, "IDXFIX: cannot open /dev/null: it is not a plain file\n"},
  };
  for (const auto& row : rows) {
    child_result r = run_idxfix(dir.path(), row.args);
    EXPECT_EQ(r.status, row.status) << row.args;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << row.args << "\n" << r.err;
  }
  child_result version = run_idxfix(dir.path(), "-version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.substr(0, 10), "3.2-860623");
}

TEST_F(refusal, an_outcome_that_cannot_be_written_is_a_failure) {
  build_in_order(file, small_source);
  child_result r = run_in(dir.path(), shell_quoted(idxfix_program) + " file.db >/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("IDXFIX: cannot write standard output: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(refusal, a_read_only_file_is_not_opened_for_writing) {
  build_in_order(file, small_source);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  child_result r = run_idxfix(dir.path(), "file.db");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("IDXFIX: cannot open file.db for writing: "), std::string::npos) << r.err;
}

}  // namespace
