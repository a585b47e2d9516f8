// The builder: sources to bytes, dumps back to sources, refusals of bad sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <cstring>

#include <nlohmann/json.hpp>

#include "dump/db_dump.h"
#include "support/db_fixture.h"
#include "build/db_records.h"
#include "build/db_source.h"
#include "format/layout.h"

namespace {

using namespace kesta_test;
using kesta::dbtool::create_database;
using kesta::dbtool::dump_database;
using kesta::dbtool::source_error;

// Every kind of item, fields of two record types interleaved in the
// numbering, texts with an inner blank, a trailing NUL and a byte above 127.
const char* const rich_source = R"({
  "header": {"word0": 7, "values": [1, -2, 3, 4, 5, 6, 7, 2147483647], "hash_slots": 5,
             "third_table": [9, 8, 7, 6]},
  "volumes": [{"number": 0, "base_block": 0, "tail_hex": "01020304"},
              {"number": 3, "base_block": 77, "lead_hex": "41424344000000000000000000000000000000000000000000000000000000ff"}],
  "record_types": [
    {"name": "CUST", "text": "Cust omers", "key_field": "CUSTNO", "per_extent": 4, "extents": 2},
    {"number": 2, "name": "ORD\u00e9R", "text": "", "record_length": 40, "per_extent": 3,
     "extents": [{"start_block": 900, "volume": 3}], "next_record": 5, "free_head": 2, "word4": -9}
  ],
  "fields": [
    {"number": 3, "name": "NAME", "record_type": "CUST", "type": 5, "length": 21, "string": "Name"},
    {"number": 1, "name": "CUSTNO", "record_type": 1, "type": 5, "length": 6},
    {"number": 2, "name": "ORD NO\u0000", "record_type": 2, "type": 2, "offset": 12, "word8": 4, "word10": -1},
    {"number": 4, "name": "RAW", "record_type": 2, "type": 100, "length": 3}
  ],
  "links": [{"type_a": "CUST", "type_b": 2, "word2": 5}]
})";

TEST(dbtool, dump_of_a_created_file_creates_the_same_bytes) {
  temp_dir dir;
  build_db(dir / "a.db", rich_source);
  std::string dumped = dump_database((dir / "a.db").string());
  build_db(dir / "b.db", dumped);
  EXPECT_EQ(read_bytes(dir / "a.db"), read_bytes(dir / "b.db"));
  EXPECT_EQ(dumped, dump_database((dir / "b.db").string()));

  // The dump says what the source said, with the open choices filled in.
  auto json = nlohmann::json::parse(dumped);
  EXPECT_EQ(json["header"]["word0"], 7);
  EXPECT_EQ(json["header"]["values"][7], 2147483647);
  EXPECT_EQ(json["record_types"][0]["text"], "Cust omers");
  EXPECT_EQ(json["record_types"][0]["key_field"], 1);
  EXPECT_EQ(json["record_types"][1]["name"], "ORD\u00e9R");
  EXPECT_EQ(json["record_types"][1]["extents"][0]["start_block"], 900);
  EXPECT_EQ(json["fields"][0]["offset"], 3);   // the key field comes first
  EXPECT_EQ(json["fields"][2]["offset"], 6);   // NAME follows CUSTNO's three words
  EXPECT_EQ(json["fields"][1]["name"], std::string("ORD NO\0", 7));
  EXPECT_EQ(json["fields"][1]["word10"], -1);
  EXPECT_EQ(json["links"][0]["offset_a"], 17);  // after NAME's eleven words
  EXPECT_EQ(json["volumes"][1]["base_block"], 77);
}

// NLINK -1 is the natural value of a file without a link entry: 12 x
// (NLINK + 1) is no bytes, and the fields follow the third table at once.
TEST(dbtool, a_file_without_a_link_table_is_built_dumped_and_built_again) {
  temp_dir dir;
  const std::string source = R"({"header": {"nlink": -1}, "record_types": [{"name": "CUST"}],
      "fields": [{"name": "CUSTNO", "record_type": 1, "type": 5, "length": 6}]})";
  build_db(dir / "a.db", source);
  auto bytes = read_bytes(dir / "a.db");
  EXPECT_EQ(int16_at(bytes, kesta::HDR_NLINK), -1);
  long fields = kesta::field_table_position(1, -1);
  EXPECT_EQ(fields, kesta::link_table_position(1));
  EXPECT_EQ(int16_at(bytes, fields + kesta::FIELD_ENTRY_SIZE + kesta::FLD_LENGTH), 6);

  std::string dumped = dump_database((dir / "a.db").string());
  EXPECT_EQ(nlohmann::json::parse(dumped)["header"]["nlink"], -1);
  build_db(dir / "b.db", dumped);
  EXPECT_EQ(read_bytes(dir / "b.db"), bytes);

  // Values below -1 stay damage; an empty list of links keeps NLINK 0.
  patch_int16(dir / "a.db", kesta::HDR_NLINK, -2);
  EXPECT_THROW(dump_database((dir / "a.db").string()), source_error);
  build_db(dir / "c.db", R"({"record_types": [{"name": "CUST"}]})");
  EXPECT_EQ(int16_at(read_bytes(dir / "c.db"), kesta::HDR_NLINK), 0);
  EXPECT_THROW(create_database(R"({"header": {"nlink": -1}, "record_types": [{"name": "A"}, {"name": "B"}],
      "links": [{"type_a": 1, "type_b": 2}]})", (dir / "d.db").string()), source_error)
      << "links with no link table";
}

// A free chain that loops back on itself (2 -> 3 -> 2), and one that points
// at itself: the dump follows each record once, ends, and builds the same
// bytes again.
TEST(dbtool, dump_ends_on_free_chains_that_loop) {
  temp_dir dir;
  build_db(dir / "a.db", R"({"record_types": [
    {"name": "A", "per_extent": 4, "records": [
      {"fields": {"V": 1}}, {"number": 2, "free": true, "next_free": 3},
      {"number": 3, "free": true, "next_free": 2}]},
    {"name": "B", "records": [{"number": 1, "free": true, "next_free": 1}], "free_head": 1}],
    "fields": [{"name": "V", "record_type": "A", "type": 1}]})");
  std::string dumped = dump_database((dir / "a.db").string());
  auto json = nlohmann::json::parse(dumped);
  EXPECT_EQ(json["record_types"][0]["records"][1]["next_free"], 3);
  EXPECT_EQ(json["record_types"][0]["records"][2]["next_free"], 2);
  EXPECT_EQ(json["record_types"][1]["records"][0]["next_free"], 1);
  build_db(dir / "b.db", dumped);
  EXPECT_EQ(read_bytes(dir / "a.db"), read_bytes(dir / "b.db"));
}

TEST(dbtool, extents_are_placed_in_the_data_area_and_the_file_holds_them) {
  temp_dir dir;
  build_db(dir / "a.db", R"({"header": {"hash_slots": 100},
    "record_types": [{"name": "A", "record_length": 100, "per_extent": 6, "extents": 2},
                     {"name": "B", "extents": 1}],
    "fields": [{"name": "F", "record_type": "A", "type": 1}]})");
  auto json = nlohmann::json::parse(dump_database((dir / "a.db").string()));
  long sdarea = json["header"]["sdarea"];
  long htlend = static_cast<long>(json["header"]["htlstrt"]) + 3 * 100;
  EXPECT_GE(sdarea - htlend, 1);
  EXPECT_LE(sdarea - htlend, 512);
  EXPECT_EQ(sdarea % 256, 0);
  // 600 words per extent of A take three blocks.
  long first = json["record_types"][0]["extents"][0]["start_block"];
  EXPECT_EQ(first, sdarea / 256);
  EXPECT_EQ(json["record_types"][0]["extents"][1]["start_block"], first + 3);
  long b = json["record_types"][1]["extents"][0]["start_block"];
  EXPECT_EQ(b, first + 6);
  // B's records are 3 words (the minimum), 16 per extent: one block.
  EXPECT_EQ(std::filesystem::file_size(dir / "a.db"), static_cast<std::uintmax_t>(512 * b + 2 * 48));
}

TEST(dbtool, companions_are_written_beside_the_database) {
  temp_dir dir;
  build_db(dir / "x.db", R"({
    "record_types": [{"name": "A"}],
    "fields": [{"name": "F", "record_type": 1, "type": 1}],
    "upasswd": [{"field": 7, "password": "secret", "second": "z"}, {"field": "  x", "password": ""}],
    "field_idx": {"w5": 9, "descriptors": [0, -5], "btmapp": [0, -1], "third": [3], "longs": [65537]}})");
  std::string expected = "    7secret" + std::string(17, ' ') + "z" + std::string(22, ' ') +
                         "  x" + std::string(48, ' ');
  EXPECT_EQ(read_text(dir / "upasswd"), expected);

  auto idx = read_bytes(dir / "field.idx");
  ASSERT_EQ(idx.size(), 2u * (6 + 2 + 3 + 1) + 4);
  const std::int16_t words[] = {1, 2, 2, 1, 1, 9, 0, -5, 0, 0, -1, 3};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(int16_at(idx, 2 * i), words[i]) << "word " << i;
  std::int32_t last;
  std::memcpy(&last, idx.data() + 24, 4);
  EXPECT_EQ(last, 65537);
}

struct bad_source {
  const char* why;
  const char* json;
  const char* message;   // part of the message naming the item
};

const bad_source bad_sources[] = {
    {"not JSON", "{", "not valid JSON"},
    {"unknown top key, records not yet built", R"({"records": []})", "source: unknown key \"records\""},
    {"unknown field key", R"({"record_types": [{"name": "A"}], "fields": [{"name": "F", "record_type": 1, "type": 1, "size": 2}]})",
     "fields[0]: unknown key \"size\""},
    {"field name past 44 bytes", R"({"record_types": [{"name": "A"}], "fields": [{"name": "123456789012345678901234567890123456789012345", "record_type": 1, "type": 1}]})",
     "fields[0].name"},
    {"record text past 16 bytes", R"({"record_types": [{"name": "A", "text": "12345678901234567"}]})", "record_types[0].text"},
    {"record type without name", R"({"record_types": [{"text": "x"}]})", "record_types[0]: \"name\" is missing"},
    {"unknown record type name", R"({"record_types": [{"name": "A"}], "fields": [{"name": "F", "record_type": "B", "type": 1}]})",
     "fields[0].record_type: no record type is named \"B\""},
    {"ambiguous record type name", R"({"record_types": [{"name": "A"}, {"name": "A"}], "fields": [{"name": "F", "record_type": "A", "type": 1}]})",
     "is not unique"},
    {"record type number past NREC", R"({"record_types": [{"name": "A"}], "fields": [{"name": "F", "record_type": 2, "type": 1}]})",
     "fields[0].record_type: 2 is outside 1 to 1"},
    {"length missing for text", R"({"record_types": [{"name": "A"}], "fields": [{"name": "F", "record_type": 1, "type": 5}]})",
     "fields[0]: \"length\" is needed for type 5"},
    {"length past int16", R"({"record_types": [{"name": "A"}], "fields": [{"name": "F", "record_type": 1, "type": 5, "length": 70000}]})",
     "fields[0].length: 70000 is outside"},
    {"field number used twice", R"({"record_types": [{"name": "A"}], "fields": [{"name": "F", "record_type": 1, "type": 1}, {"number": 1, "name": "G", "record_type": 1, "type": 1}]})",
     "fields[1]: number 1 is already used by fields[0]"},
    {"gap in field numbers", R"({"record_types": [{"name": "A"}], "fields": [{"number": 2, "name": "F", "record_type": 1, "type": 1}]})",
     "fields: number 1 is not given"},
    {"key field of another type", R"({"record_types": [{"name": "A", "key_field": 1}, {"name": "B"}], "fields": [{"name": "F", "record_type": 2, "type": 1}]})",
     "record_types[0].key_field: field 1 belongs to another record type"},
    {"key field not at word 3", R"({"record_types": [{"name": "A", "key_field": "F"}], "fields": [{"name": "F", "record_type": 1, "type": 1, "offset": 4}]})",
     "fields[0]: a key field starts at word 3"},
    {"record length too short", R"({"record_types": [{"name": "A", "record_length": 4}], "fields": [{"name": "F", "record_type": 1, "type": 5, "length": 10}]})",
     "record_types[0]: record_length 4 is shorter than the 7 words"},
    {"too many record types", nullptr, "record_types: more than 255"},
    {"schema past 32767", nullptr, "text area would start at byte"},
    {"hash table of no slots", R"({"header": {"hash_slots": 0}})", "header.hash_slots: 0 is outside 1"},
    {"data area too far past the hash table", R"({"header": {"hash_slots": 1, "sdarea": 100000}})", "header.sdarea"},
    {"extent before the data area", R"({"record_types": [{"name": "A", "extents": [{"start_block": 1}]}]})",
     "record type 1: extent 0 at block 1 lies before the data area"},
    {"third table of the wrong size", R"({"header": {"third_table": [1]}})", "header.third_table: must hold NREC + 2 = 2 values"},
    {"character beyond one byte", R"({"record_types": [{"name": "\u0100"}]})", "record_types[0].name: characters beyond U+00FF"},
    {"fields sharing a word, the later one named with the earlier",
     R"({"record_types": [{"name": "A"}], "fields": [{"name": "K", "record_type": 1, "type": 2},
        {"name": "L", "record_type": 1, "type": 1, "offset": 4}]})",
     "fields[1] (L, word 4): overlaps fields[0] (K, words 3 to 4)"},
    {"link values on a field's words",
     R"({"record_types": [{"name": "A"}], "fields": [{"name": "K", "record_type": 1, "type": 5, "length": 20}],
        "links": [{"type_a": 1, "type_b": 1, "offset_b": 10}]})",
     "links[0].offset_b (words 10 to 15): overlaps fields[0] (K, words 3 to 12)"},
    {"upasswd password past 23 bytes", R"({"upasswd": [{"field": 1, "password": "123456789012345678901234"}]})", "upasswd[0].password"},
};

std::string many_types(int count) {
  std::string json = R"({"record_types": [)";
  for (int i = 0; i < count; ++i) json += std::string(i ? "," : "") + R"({"name": "T"})";
  return json + "]}";
}

std::string many_fields(int count) {
  std::string json = R"({"record_types": [{"name": "A"}], "fields": [)";
  for (int i = 0; i < count; ++i)
    json += std::string(i ? "," : "") + R"({"name": "F", "record_type": 1, "type": 1})";
  return json + "]}";
}

TEST(dbtool, bad_sources_are_refused_with_the_item_named_and_nothing_written) {
  temp_dir dir;
  for (const auto& row : bad_sources) {
    std::string json = row.json ? row.json
                       : std::string(row.why) == "too many record types" ? many_types(256)
                                                                        : many_fields(2800);
    auto out = dir / "out.db";
    try {
      create_database(json, out.string());
      ADD_FAILURE() << row.why << ": accepted";
    } catch (const source_error& e) {
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos)
          << row.why << ": message was \"" << e.what() << "\"";
    }
    EXPECT_FALSE(std::filesystem::exists(out)) << row.why;
    EXPECT_FALSE(std::filesystem::exists(dir / "upasswd")) << row.why;
  }
}

TEST(dbtool, dump_refuses_a_file_whose_counts_do_not_fit) {
  temp_dir dir;
  build_db(dir / "a.db", R"({"record_types": [{"name": "A"}], "fields": [{"name": "F", "record_type": 1, "type": 1}]})");
  patch_int16(dir / "a.db", 4, 30);   // NFLD 30: texts far past the end
  try {
    dump_database((dir / "a.db").string());
    ADD_FAILURE() << "dump accepted a damaged file";
  } catch (const source_error& e) {
    EXPECT_NE(std::string(e.what()).find("the text area ends at byte"), std::string::npos) << e.what();
  }
}

// The records of a type shorter than its type and status words (a length
// that create refuses, read before the dump is refused) are read only as
// far as they go: no status from the next record, nothing past the file.
TEST(dbtool, dump_reads_records_shorter_than_three_words_only_as_far_as_they_go) {
  temp_dir dir;
  build_db(dir / "a.db", R"({"record_types": [{"name": "TINY", "record_length": 3, "per_extent": 4,
    "records": [{"status": 5, "fields": {}}, {"free": true}]}]})");
  auto file = read_bytes(dir / "a.db");
  std::int16_t one_word = 1;
  std::memcpy(file.data() + kesta::schema_start(1) + 2 * 2 + 2 * 1, &one_word, 2);   // record length of type 1
  nlohmann::ordered_json dumped = kesta::dbtool::dump_image(file);
  kesta::dbtool::dump_records(file, dumped);
  const auto& records = dumped["record_types"][0]["records"];
  ASSERT_FALSE(records.empty()) << dumped.dump();
  EXPECT_EQ(records[0]["number"], 1) << dumped.dump();
  EXPECT_FALSE(records[0].contains("status")) << "a one-word record has no status: " << dumped.dump();
}

// The program itself: status, message and no output file.
int run(const std::string& command, const temp_dir& dir) {
  return run_child(command, dir.path()).status;
}

TEST(dbtool, program_reports_bad_sources_and_dumps_good_files) {
  temp_dir dir;
  const std::string dbtool = DBTOOL;
  write_text(dir / "bad.json", R"({"fields": [{"name": "F"}]})");
  EXPECT_EQ(run(dbtool + " create " + (dir / "bad.json").string() + " " + (dir / "o.db").string(), dir), 1);
  EXPECT_EQ(read_text(dir / "stderr"), "dbtool: fields[0]: \"record_type\" is missing\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "o.db"));

  EXPECT_EQ(run(dbtool + " create " + (dir / "missing.json").string() + " " + (dir / "o.db").string(), dir), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "o.db"));

  write_text(dir / "good.json", R"({"record_types": [{"name": "A"}]})");
  EXPECT_EQ(run(dbtool + " create " + (dir / "good.json").string() + " " + (dir / "o.db").string(), dir), 0);
  EXPECT_EQ(run(dbtool + " dump " + (dir / "o.db").string(), dir), 0);
  EXPECT_EQ(nlohmann::json::parse(read_text(dir / "stdout"))["record_types"][0]["name"], "A");

  EXPECT_NE(run(dbtool + " frobnicate", dir), 0);
}

// The program's answers to what a new user tries: one line and status 1 for
// every file fault, status 2 and the usage for a usage error.
TEST(dbtool, program_answers_faults_usage_and_version) {
  temp_dir dir;
  const std::string dbtool = DBTOOL;
  fs::create_directory(dir / "folder");
  write_bytes(dir / "zero.db", std::vector<std::uint8_t>(100 * 1024, 0));
  write_text(dir / "long.json", R"({"record_types": [{"name": "CUSTOMERS"}, {"name": "ORDERS"}, {"name": "EIGHTCHR"}]})");
  write_text(dir / "short.json", R"({"record_types": [{"name": "EIGHTCHR"}]})");
  const struct {
    std::string args;
    int status;
    std::string err_start;   // standard error starts so
    bool one_line;           // ... and is that one line
    std::string out;
    const char* why;
  } rows[] = {
      {"dump folder", 1, "dbtool: cannot read folder: it is a folder", true, "", "a folder"},
      {"dump missing.db", 1, "dbtool: cannot read missing.db: No such file", true, "", "no file"},
      {"dump zero.db", 1, "dbtool: zero.db holds values that create would refuse", true, "",
       "all zero: no source that cannot be built again"},
      {"create folder o.db", 1, "dbtool: cannot read folder: it is a folder", true, "", "source is a folder"},
      {"create /dev/zero z.db", 1, "dbtool: cannot read /dev/zero: it is larger than 256 MiB\n", true, "",
       "a source without end is read only up to the limit"},
      {"", 2, "dbtool: A subcommand is required\n", false, "", "no subcommand"},
      {"frobnicate", 2, "dbtool: 'frobnicate' is not a dbtool command\n", false, "", "unknown subcommand"},
      {"create long.json", 2, "dbtool: out is required\n", false, "", "an argument missing"},
      {"dump a.db b.db", 2, "dbtool: ", false, "", "an argument too many"},
      {"--version", 0, "", true, "dbtool 3.2.860623\n", "version line: the version of the package"},
      {"create long.json o.db", 0,
       "dbtool: warning: record_types[0].name: \"CUSTOMERS\" has 9 characters; a request names at "
       "most 8, so ATLOOK never finds it\n",
       true, "", "a name no request can hold"},
      {"create short.json p.db", 0, "", true, "", "8 characters fit"},
  };
  for (const auto& r : rows) {
    child_result result = run_child("cd " + shell_quoted(dir.path().string()) + " && " + dbtool + " " + r.args, dir.path());
    EXPECT_EQ(result.status, r.status) << r.why;
    EXPECT_EQ(result.err.compare(0, r.err_start.size(), r.err_start), 0) << r.why << "\n" << result.err;
    if (r.one_line) {
      EXPECT_EQ(result.err.empty() ? 0 : std::count(result.err.begin(), result.err.end(), '\n'),
                r.err_start.empty() ? 0 : 1)
          << r.why << "\n" << result.err;
    }
    if (r.status == 2) {
      EXPECT_NE(result.err.find("Usage: dbtool"), std::string::npos) << r.why;
    }
    EXPECT_EQ(result.out, r.out) << r.why;
  }
  EXPECT_TRUE(fs::exists(dir / "o.db")) << "a warning does not stop the build";

  // A failed write removes what was written, but never a device: a copy of
  // /dev/full (made where we may make one) must survive the full disk.
  if (run_child("cp -a /dev/full " + shell_quoted((dir / "full").string()), dir.path()).status == 0) {
    child_result full =
        run_child("cd " + shell_quoted(dir.path().string()) + " && " + dbtool + " create short.json full", dir.path());
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err.rfind("dbtool: cannot write full: ", 0), 0u) << full.err;
    EXPECT_TRUE(fs::is_character_file(dir / "full")) << "the device was removed";
  }
}

}  // namespace

namespace {

// The dump written piece by piece is the text of the whole dump made at
// once: records of several types (one type without any), a free chain, raw
// bytes, hash entries, and a file past the 1 MiB window, so that records are
// read across windows.
TEST(dbtool, the_streamed_dump_is_the_dump_made_at_once) {
  temp_dir dir;
  std::string records;
  for (int n = 1; n <= 3000; ++n)
    records += std::string(n > 1 ? "," : "") + R"({"fields": {"K": ")" + std::to_string(n) + R"(", "V": )" +
               std::to_string(n * 7) + "}}";
  build_db(dir / "a.db", R"({"header": {"hash_slots": 4001},
    "record_types": [
      {"name": "A", "key_field": "K", "per_extent": 400, "extents": 10, "records": [)" + records + R"(]},
      {"name": "EMPTY", "per_extent": 2},
      {"name": "B", "per_extent": 4, "records": [
        {"fields": {"W": 1}, "raw": [{"at": 5, "hex": "ff"}]}, {"free": true}, {"number": 4, "free": true}]}],
    "fields": [{"name": "K", "record_type": "A", "type": 5, "length": 400},
               {"name": "V", "record_type": "A", "type": 4},
               {"name": "W", "record_type": "B", "type": 1, "offset": 3}]})");
  ASSERT_GT(fs::file_size(dir / "a.db"), 1u << 20);
  auto bytes = read_bytes(dir / "a.db");
  nlohmann::ordered_json whole = kesta::dbtool::dump_image(bytes);
  kesta::dbtool::dump_records(bytes, whole);
  ASSERT_EQ(whole["record_types"][0]["records"].size(), 3000u);
  ASSERT_FALSE(whole["record_types"][1].contains("records"));
  // Compared as a whole, not shown: the texts run to megabytes.
  std::string streamed = dump_database((dir / "a.db").string()), at_once = whole.dump(2) + "\n";
  auto differ = std::mismatch(streamed.begin(), streamed.end(), at_once.begin(), at_once.end());
  EXPECT_TRUE(streamed == at_once) << "first difference at byte " << (differ.first - streamed.begin()) << ": "
                                   << std::string(differ.first, std::min(differ.first + 80, streamed.end()));
}

}  // namespace

namespace {

// What create finds at its output: records are the user's, and only
// --replace replaces them; the names of the companions are never a
// database's.
TEST(dbtool, create_replaces_records_only_when_asked) {
  const std::string dbtool = DBTOOL;
  const std::string with_records = R"({"record_types": [{"name": "OLD", "records": [
      {"fields": {"F": 1}}, {"fields": {"F": 2}}, {"fields": {"F": 3}}]}],
      "fields": [{"name": "F", "record_type": "OLD", "type": 1}],
      "upasswd": [{"field": 1, "password": "pw"}]})";
  const struct {
    const char* why;
    const char* out;
    std::function<void(const fs::path&)> make;   // what stands at OUT before
    const char* flags;
    const char* refusal;                         // empty: written
  } rows[] = {
      {"records", "a.db", [&](const fs::path& p) { build_db(p, with_records); }, "",
       "dbtool: $OUT holds 3 records; dbtool create replaces only a database without records (--replace replaces it)\n"},
      {"records, with --replace", "a.db", [&](const fs::path& p) { build_db(p, with_records); }, "--replace ", ""},
      {"a database without records", "a.db",
       [](const fs::path& p) { build_db(p, R"({"record_types": [{"name": "OLD"}]})"); }, "", ""},
      {"an empty file", "a.db", [](const fs::path& p) { write_text(p, ""); }, "", ""},
      {"nothing", "a.db", [](const fs::path&) {}, "", ""},
      {"a text of the user's", "a.db", [](const fs::path& p) { write_text(p, "notes"); }, "",
       "dbtool: $OUT is not a database dbtool create can read (damaged file: the header ends at byte 376, past "
       "the file's 5 bytes); move it away to write it (--replace replaces it)\n"},
      {"the password file's name", "upasswd", [](const fs::path&) {}, "--replace ",
       "dbtool: cannot write $OUT: upasswd is the name of a file create writes beside the database; name the "
       "database otherwise\n"},
      {"the index list's name, in capitals", "FIELD.IDX", [](const fs::path& p) { write_text(p, "kept"); }, "",
       "dbtool: cannot write $OUT: field.idx is the name of a file create writes beside the database; name the "
       "database otherwise\n"},
  };
  for (const auto& r : rows) {
    temp_dir dir;
    fs::path out = dir / r.out;
    r.make(out);
    bool existed = fs::exists(out);
    auto before = existed ? read_bytes(out) : std::vector<std::uint8_t>{};
    auto upasswd_before = fs::exists(dir / "upasswd") ? read_text(dir / "upasswd") : "";
    write_text(dir / "new.json", R"({"record_types": [{"name": "NEW", "records": [{"fields": {"G": 7}}]}],
        "fields": [{"name": "G", "record_type": "NEW", "type": 1}]})");
    child_result result = run_child(dbtool + " create " + r.flags + shell_quoted((dir / "new.json").string()) +
                                        " " + shell_quoted(out.string()),
                                    dir.path());
    std::string refusal = r.refusal;
    if (auto at = refusal.find("$OUT"); at != std::string::npos) refusal.replace(at, 4, out.string());
    if (refusal.empty()) {
      EXPECT_EQ(result.status, 0) << r.why << ": " << result.err;
      EXPECT_EQ(nlohmann::json::parse(dump_database(out.string()))["record_types"][0]["name"], "NEW") << r.why;
      continue;
    }
    EXPECT_EQ(result.status, 1) << r.why;
    EXPECT_EQ(result.err, refusal) << r.why;
    EXPECT_EQ(fs::exists(out), existed) << r.why;
    if (existed) {
      EXPECT_EQ(read_bytes(out), before) << r.why;
    }
    if (!upasswd_before.empty()) {
      EXPECT_EQ(read_text(dir / "upasswd"), upasswd_before) << r.why;
    }
  }
}

}  // namespace

namespace {

// A value that upasswd protects is in no output without --all: the dump
// leaves it out and says that it cannot rebuild it; with --all the dump is
// a whole backup again. The check names a record whose protected key no
// search finds by its place only.
TEST(dbtool, protected_values_stay_out_of_dump_and_check) {
  temp_dir dir;
  const std::string dbtool = DBTOOL;
  build_db(dir / "file.db", R"({"record_types": [{"name": "STAFF", "key_field": "NAME", "records": [
      {"fields": {"NAME": "Ada", "SALARY": 123456}},
      {"fields": {"NAME": "Zuse", "SALARY": 654321}, "hash": false}]}],
    "fields": [{"name": "NAME", "record_type": 1, "type": 5, "length": 8},
               {"name": "SALARY", "record_type": 1, "type": 2}],
    "upasswd": [{"field": 2, "password": "pay"}]})");
  const std::string in_dir = "cd " + shell_quoted(dir.path().string()) + " && " + dbtool;

  child_result dumped = run_child(in_dir + " dump file.db", dir.path());
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out.find("123456"), std::string::npos) << "a protected value was dumped";
  EXPECT_EQ(dumped.out.find("SALARY\": "), dumped.out.find("SALARY\": {")) << dumped.out;
  EXPECT_NE(dumped.out.find("\"Ada\""), std::string::npos) << "an open value was left out";
  EXPECT_EQ(dumped.err,
            "dbtool: warning: upasswd protects field 2 (SALARY): their values are left out, so this dump cannot "
            "rebuild them (--all dumps a whole backup)\n");

  child_result whole = run_child(in_dir + " dump --all file.db", dir.path());
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_NE(whole.out.find("123456"), std::string::npos);
  fs::create_directory(dir / "again");
  build_db(dir / "again" / "file.db", whole.out);
  EXPECT_EQ(read_bytes(dir / "again" / "file.db"), read_bytes(dir / "file.db")) << "--all is a whole backup";

  // What protects the field cannot be read: nothing is dumped.
  fs::rename(dir / "upasswd", dir / "upasswd.kept");
  fs::create_directory(dir / "upasswd");
  child_result closed = run_child(in_dir + " dump file.db", dir.path());
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.out, "");
  EXPECT_NE(closed.err.find("so nothing is dumped (--all dumps every field)"), std::string::npos) << closed.err;
  fs::remove(dir / "upasswd");
  fs::rename(dir / "upasswd.kept", dir / "upasswd");

  // The check, with the key field protected: Zuse's record is unhashed.
  fs::create_directory(dir / "keyed");
  build_db(dir / "keyed" / "file.db", R"({"record_types": [{"name": "STAFF", "key_field": "NAME", "records": [
      {"fields": {"NAME": "Zuse"}, "hash": false}]}],
    "fields": [{"name": "NAME", "record_type": 1, "type": 5, "length": 8}],
    "upasswd": [{"field": 1, "password": "who"}]})");
  for (const char* json : {"", " --json"}) {
    child_result checked = run_child(dbtool + " check" + json + " " + shell_quoted((dir / "keyed" / "file.db").string()),
                                     dir.path());
    EXPECT_EQ(checked.status, 1) << json;
    EXPECT_NE(checked.out.find("no hash slot names it"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find(*json ? "\"record\":1," : "record 1:"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("Zuse"), std::string::npos) << "the protected key was shown: " << checked.out;
  }
  fs::remove(dir / "keyed" / "upasswd");
  child_result open = run_child(dbtool + " check " + shell_quoted((dir / "keyed" / "file.db").string()), dir.path());
  EXPECT_NE(open.out.find("\"Zuse\""), std::string::npos) << "an open key is still named: " << open.out;
}

}  // namespace

namespace {

// An upasswd and a field.idx kept from an older schema name fields by
// number: kept as promised, and a warning says what they now protect and
// index in the new database, and how to take them away.
TEST(dbtool, companions_kept_over_a_new_schema_are_named_with_what_they_now_cover) {
  temp_dir dir;
  const std::string dbtool = DBTOOL;
  write_text(dir / "old.json", R"({"record_types": [{"name": "STAFF"}],
      "fields": [{"name": "NAME", "record_type": 1, "type": 5, "length": 8},
                 {"name": "SALARY", "record_type": 1, "type": 2}],
      "upasswd": [{"field": 2, "password": "pay"}],
      "field_idx": {"descriptors": [0, 1], "btmapp": [0]}})");
  write_text(dir / "new.json", R"({"record_types": [{"name": "STAFF"}],
      "fields": [{"name": "SALARY", "record_type": 1, "type": 2},
                 {"name": "NAME", "record_type": 1, "type": 5, "length": 8}]})");
  const std::string in_dir = "cd " + shell_quoted(dir.path().string()) + " && " + dbtool;
  child_result old_set = run_child(in_dir + " create old.json file.db", dir.path());
  ASSERT_EQ(old_set.status, 0) << old_set.err;
  EXPECT_EQ(old_set.err, "") << "a set of its own warns of nothing";
  const auto upasswd = read_bytes(dir / "upasswd"), field_idx = read_bytes(dir / "field.idx");

  child_result new_schema = run_child(in_dir + " create new.json file.db", dir.path());
  EXPECT_EQ(new_schema.status, 0) << new_schema.err;
  EXPECT_EQ(new_schema.err,
            "dbtool: warning: upasswd is kept from before and now protects field 2 (NAME) of the new database; if "
            "that is not meant, remove it (rm upasswd)\n"
            "dbtool: warning: field.idx is kept from before and now indexes field 1 (SALARY) of the new database; "
            "if that is not meant, remove it (rm field.idx)\n");
  EXPECT_EQ(read_bytes(dir / "upasswd"), upasswd) << "the kept file is kept";
  EXPECT_EQ(read_bytes(dir / "field.idx"), field_idx);

  // Taken away as the warning says, nothing is left to warn of.
  fs::remove(dir / "upasswd");
  fs::remove(dir / "field.idx");
  child_result clean = run_child(in_dir + " create new.json file.db", dir.path());
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
}

}  // namespace

namespace {

// The dump's text is made by hand now, not by the JSON library: on files
// that hold every form a value takes (escapes, control characters, bytes
// above 127, names that repeat in a type, status and word 1 of every kind,
// free records on a chain and off it, raw bytes, hash entries) it is byte
// for byte the library's dump(2) of the same items.
TEST(dbtool, the_dump_text_is_the_json_library_text) {
  const std::string sources[] = {
      R"({"header": {"hash_slots": 7}, "record_types": [
        {"name": "T", "key_field": "K", "per_extent": 6, "record_length": 20, "records": [
          {"fields": {"K": "q\"b\\s\u0001\u001f\u007f\u00e9\u00ff", "N": -32768, "L": 2147483647, "H": "00ff10"},
           "status": 65535},
          {"fields": {"K": "tab\there\r\n\b\f"}, "word1": 7, "raw": [{"at": 30, "hex": "0102"}]},
          {"number": 4, "free": true, "word1": -3, "next_free": 6},
          {"number": 5, "fields": {"K": "   "}, "status": 1},
          {"number": 6, "free": true, "raw": [{"at": 6, "hex": "ee"}]}]}],
       "fields": [{"name": "K", "record_type": 1, "type": 5, "length": 12},
                  {"name": "N", "record_type": 1, "type": 3}, {"name": "L", "record_type": 1, "type": 2},
                  {"name": "H", "record_type": 1, "type": 100, "length": 3},
                  {"name": "q\"\u00e9", "record_type": 1, "type": 1}],
       "hash_entries": [{"slot": 6, "record_type": 200, "check": 255, "record": -1}]})",
      // Two fields of one type under one name: the later value stands at
      // the place of the first, as the library's object keeps it.
      R"({"record_types": [{"name": "D", "records": [{"fields": {}, "raw": [{"at": 6, "hex": "0500"}]},
                                                     {"raw": [{"at": 8, "hex": "0700"}]},
                                                     {"raw": [{"at": 6, "hex": "0100"}, {"at": 8, "hex": "0200"}]}]}],
          "fields": [{"name": "X", "record_type": 1, "type": 1, "offset": 4},
                     {"name": "X", "record_type": 1, "type": 1, "offset": 5}]})",
  };
  for (const std::string& source : sources) {
    temp_dir dir;
    build_db(dir / "a.db", source);
    auto bytes = read_bytes(dir / "a.db");
    nlohmann::ordered_json whole = kesta::dbtool::dump_image(bytes);
    kesta::dbtool::dump_records(bytes, whole);
    EXPECT_EQ(dump_database((dir / "a.db").string()), whole.dump(2) + "\n");
  }
}

}  // namespace

namespace {

// Files from elsewhere may be longer than their layout (zero words after
// the last extent) or end inside their last extent: the dump keeps the
// length, and create of the dump gives the same bytes. A file past the
// builder's 1 GiB is dumped too, with a word that create will not build it.
TEST(dbtool, dump_then_create_keeps_the_length_of_the_file) {
  const std::string source = R"({"record_types": [{"name": "A", "per_extent": 8, "records": [
      {"fields": {"V": 1}}, {"number": 3, "fields": {"V": 3}}]}],
      "fields": [{"name": "V", "record_type": 1, "type": 1}]})";
  temp_dir dir;
  build_db(dir / "a.db", source);
  const auto laid_out = fs::file_size(dir / "a.db");
  const struct {
    const char* why;
    std::uintmax_t size;
  } rows[] = {
      {"64 zero bytes after the last extent", laid_out + 64},
      {"one odd byte more", laid_out + 1},
      {"the last extent cut after record 3", laid_out - 5 * 6},
      {"as laid out: no length in the dump", laid_out},
  };
  for (const auto& r : rows) {
    build_db(dir / "a.db", source);
    fs::resize_file(dir / "a.db", r.size);
    std::string dumped = dump_database((dir / "a.db").string());
    auto header = nlohmann::json::parse(dumped)["header"];
    EXPECT_EQ(header.contains("file_length"), r.size != laid_out) << r.why;
    build_db(dir / "b.db", dumped);
    EXPECT_EQ(read_bytes(dir / "b.db"), read_bytes(dir / "a.db")) << r.why;
  }
  // A length that would cut a record, or the texts, is refused.
  EXPECT_THROW(create_database(R"({"header": {"file_length": 400}, "record_types": [{"name": "A"}]})",
                               (dir / "c.db").string()), source_error);
  std::string cut = source;
  cut.replace(cut.find("{\"record_types\""), 1, R"({"header": {"file_length": 1030}, )");
  EXPECT_THROW(create_database(cut, (dir / "c.db").string()), source_error) << "record 3 would be cut";

  // Past 1 GiB (the rest a hole): dumped, and said that create stops short.
  build_db(dir / "a.db", source);
  fs::resize_file(dir / "a.db", (std::uintmax_t{1} << 30) + 4096);
  child_result big = run_child(std::string(DBTOOL) + " dump " + shell_quoted((dir / "a.db").string()), dir.path());
  EXPECT_EQ(big.status, 0) << big.err;
  EXPECT_NE(big.out.find("\"file_length\": 1073745920"), std::string::npos);
  EXPECT_NE(big.err.find("larger than the 1 GiB that create builds"), std::string::npos) << big.err;
}

}  // namespace
