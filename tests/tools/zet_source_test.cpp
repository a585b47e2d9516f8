// The ZET reader: every error of a source with its line and column, and
// clean sources built to the same bytes as their JSON equivalents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "build/db_create.h"
#include "dump/db_dump.h"
#include "db_fixture.h"
#include "zet_lang/zet_source.h"

namespace {

using namespace kesta_test;
using namespace kesta::dbtool;

// The error lines of a source, as zetc writes them for "f.zet".
std::string error_lines(const std::string& source) {
  // Stays empty for a source without errors. The rows below hold all lines of a source in one
  // string, so an error too many, one missing or two in another order all fail the comparison.
  std::string lines;
  // The result of read_zet is a temporary, and it lives as long as the loop because the loop is
  // bound to one of its data members.
  for (const auto& e : read_zet(source).errors) lines += zet_error_line("f.zet", e) + "\n";
  return lines;
}

// A macro and not a constant, because the preprocessor has to place the literal between others for
// the compiler to join them into one string. Two rows use it, so a new statement word is added
// here once.
#define STATEMENTS \
  "a statement begins with hash, record, end, key, length, per extent, extents, field, password, index or link"

struct broken_source {
  // Printed when the row fails, to tell which of the sources it was.
  const char* why;
  // Handed over as a C string, which ends at the first raw NUL. The case with a NUL therefore
  // writes \\x00, four characters that the reader itself turns into the byte.
  const char* source;
  // One line for each error, ordered by line and column. A key that names no field is listed at
  // its own line although it is settled only after the fields below it have been read.
  const char* errors;
};

// Computed offsets start at word 3 and do not step round given ones. With K given at 4, the text L
// of 6 bytes is placed on words 3 to 5 and runs over it, and M given at 5 then runs over L. A link
// side takes six words: at 6 it ends at 11, while the side left open lands on 3 to 8, across K at
// 5 and 6. In the row on long keys 257 bytes fail, and the 256 of record B are the longest that
// pass.
const broken_source broken_sources[] = {
    {"unknown statement word", "hash 64\nfild X integer\n",
     "f.zet:2:1: error: unknown word \"fild\"; " STATEMENTS "\n"},
    {"unknown type, and a name used twice in one record type",
     "record A\n  field F integer\n  field F number \"x\"\nend\n",
     "f.zet:3:9: error: field F is already in record A at line 2\n"
     "f.zet:3:11: error: unknown type \"number\"; the types are integer, long, date, money, text, "
     "decimal, time, real, hidden and code\n"},
    {"names and texts too long for their tables",
     "record CUSTOMERS \"Customers of the shop\"\n"
     "  field 123456789012345678901234567890123456789012345 long\nend\n",
     "f.zet:1:8: error: record name \"CUSTOMERS\" is longer than 8 characters\n"
     "f.zet:1:18: error: the record text \"Customers of the shop\" is longer than 16 characters\n"
     "f.zet:2:9: error: field name \"123456789012345678901234567890123456789012345\" is longer than 44 characters\n"},
    {"a key that is no field of its record type, a link to an unknown record type",
     "record A\n  key Z\n  field K text 4\nend\nrecord B\n  field Z integer\nend\nlink A C\n",
     "f.zet:2:7: error: key Z is not a field of A\n"
     "f.zet:8:8: error: link to unknown record type \"C\"\n"},
    {"a key longer than keyed access compares",
     "record A\n  key K\n  field K text 257\nend\nrecord B\n  key K\n  field K hidden 256\nend\n",
     "f.zet:2:7: error: key K holds 257 bytes; a key holds at most 256\n"},
    {"lengths and counts out of range",
     "record A\n  length 2\n  per extent 0\n  extents 11\n  field T text 0\n  field U code 9\n"
     "  field V text \"Vee\"\n  field W integer at 2\nend\nhash 0\nhash 1e3\nhash 123456789012345678901234567890\n",
     "f.zet:2:10: error: length 2 is outside 3 to 32767\n"
     "f.zet:3:14: error: per extent 0 is outside 1 to 1000000\n"
     "f.zet:4:11: error: extents 11 is outside 0 to 10\n"
     "f.zet:5:16: error: text length 0 is outside 1 to 32767\n"
     "f.zet:6:11: error: code 9 needs a length: code 9 BYTES\n"
     "f.zet:7:11: error: text needs a length: text BYTES\n"
     "f.zet:8:22: error: at 2 is outside 3 to 32767\n"
     "f.zet:10:6: error: hash 0 is outside 1 to 1000000\n"
     "f.zet:11:6: error: hash: \"1e3\" is not a whole number\n"
     "f.zet:12:6: error: hash 123456789012345678901234567890 is outside 1 to 1000000\n"},
    {"offsets that overlap or run past the record, link values among them",
     "record A\n  length 8\n  field K text 4 at 5\n  field L integer at 4\n  field M long at 8\nend\n"
     "link A at 6 A\n",
     "f.zet:5:9: error: field M ends at word 9, past the record length of 8 words\n"
     "f.zet:7:6: error: the link values of link A A end at word 11, past the record length of 8 words\n"
     "f.zet:7:13: error: the link values of link A A (words 3 to 8) overlap field K (words 5 to 6)\n"},
    {"computed offsets overlap a given one; the key starts at word 3",
     "record A\n  key K\n  field K integer at 4\n  field L text 6\n  field M integer at 5\nend\n",
     "f.zet:3:22: error: the key field K starts at word 3, not 4\n"
     "f.zet:4:9: error: field L (words 3 to 5) overlaps field K (word 4)\n"
     "f.zet:5:9: error: field M (word 5) overlaps field L (words 3 to 5)\n"},
    {"fields past word 32767, placed or given; none is placed on the last word",
     "record A\n  field F text 32767\n  field G text 32767\n  field G2 integer\n  field G3 integer\nend\n"
     "record B\n  field H text 6 at 32766\nend\n",
     "f.zet:3:9: error: field G ends past word 32767\n"
     "f.zet:4:9: error: field G2 ends past word 32767\n"
     "f.zet:5:9: error: field G3 ends past word 32767\n"
     "f.zet:8:9: error: field H ends past word 32767\n"},
    {"statements in the wrong place", "field X integer\nend\nrecord A\nrecord B\n",
     "f.zet:1:1: error: field belongs inside a record: between record and end\n"
     "f.zet:2:1: error: end without a record\n"
     "f.zet:4:1: error: record begins before record A (line 3) has its end\n"
     "f.zet:4:1: error: record B has no end\n"},
    {"numbers taken twice or past the count (not again for the fields counting on from a wrong "
     "one), a record type defined twice",
     "record A\n  field X integer number 2\n  field Y integer number 2\n  field Z integer number 9\n"
     "  field W integer\n  field V integer number 6\n  field U integer\nend\nrecord A\nend\n",
     "f.zet:3:26: error: field number 2 is already taken by X at line 2\n"
     "f.zet:4:26: error: field number 9 is past the 6 fields of the source\n"
     "f.zet:7:9: error: field U gets number 7, which is past the 6 fields of the source\n"
     "f.zet:9:8: error: record A is already defined at line 1\n"},
    {"texts: no closing quote, unknown escape, a word glued to a text, words left over",
     "record A \"no end\nrecord B \"a\\qb\"\nrecord C \"x\"y\nrecord D \"Dee\" extra\nend\n",
     "f.zet:1:10: error: text without its closing quote\n"
     "f.zet:2:1: error: record begins before record A (line 1) has its end\n"
     "f.zet:2:12: error: unknown escape in a text: write \\\", \\\\ or \\x and two hex digits\n"
     "f.zet:3:1: error: record begins before record B (line 2) has its end\n"
     "f.zet:3:13: error: a blank must follow the closing quote\n"
     "f.zet:4:1: error: record begins before record C (line 3) has its end\n"
     "f.zet:4:16: error: unexpected \"extra\" after the statement\n"},
    {"passwords: too long, leading blank, no such field; the password is never shown",
     "record A\n  field F integer\n  password F \"123456789012345678901234\"\n  password F \" x\"\n"
     "  password G \"x\"\nend\n",
     "f.zet:3:14: error: the password is longer than 23 characters\n"
     "f.zet:4:14: error: a password cannot begin with a blank: the file would read it as none\n"
     "f.zet:5:12: error: password for G, which is not a field of A\n"},
    {"indexes: a field not in the record type, a field indexed twice",
     "record A\n  field F integer\n  index F\n  index F\n  index G\n  index\nend\nindex F\n",
     "f.zet:4:9: error: field F is already indexed at line 3\n"
     "f.zet:5:9: error: index for G, which is not a field of A\n"
     "f.zet:6:3: error: index needs a field name\n"
     "f.zet:8:1: error: index belongs inside a record: between record and end\n"},
    {"settings given twice; words in any case", "Record A\n  KEY F\n  key F\n  Field F Integer\nEND\nhash 64\nhash 65\n",
     "f.zet:3:3: error: key is already given at line 2\n"
     "f.zet:7:1: error: hash is already given at line 6\n"},
    {"a byte-order mark is passed over, CR LF line ends are read as LF",
     "\xEF\xBB\xBFrecord A\r\n  fild\r\nend\r\n", "f.zet:2:3: error: unknown word \"fild\"; " STATEMENTS "\n"},
    {"control characters and a NUL", "record A\x01\nrecord \"B\\x00\"\nend\n",
     "f.zet:1:9: error: control character 0x01 in the source\n"
     "f.zet:2:1: error: record begins before record A (line 1) has its end\n"
     "f.zet:2:8: error: record name holds a NUL\n"},
};

TEST(zet_source, broken_sources_report_every_error_with_line_and_column) {
  // A row that fails does not stop the others, so one run shows every message that has changed.
  for (const auto& row : broken_sources) EXPECT_EQ(error_lines(row.source), row.errors) << row.why;
}

// The statement that passes a limit of the file layout is the one named.
TEST(zet_source, limits_of_the_layout_are_reported_where_the_source_passes_them) {
  // The sources are built by loops because each limit needs hundreds of statements, and the line
  // expected in the error follows from the loop counter.
  std::string types, fields = "record A\n", strings = "record A\n";
  for (int i = 1; i <= 256; ++i) types += "record R" + std::to_string(i) + "\nend\n";
  for (int i = 1; i <= 2691; ++i) fields += "  field F" + std::to_string(i) + " integer\n";
  // 360 strings of 91 bytes come to 32760 and fit. The 39 fields after the one that fails must add
  // no further errors.
  for (int i = 1; i <= 400; ++i)
    strings += "  field F" + std::to_string(i) + " text 1 \"" + std::string(90, 's') + "\"\n";
  EXPECT_EQ(error_lines(types), "f.zet:511:1: error: more than 255 record types\n");
  // X = 480 + 12 * NFLD with one record type: field 2691 puts it at 32772.
  EXPECT_EQ(error_lines(fields + "end\n"),
            "f.zet:2692:3: error: the schema outgrows the file here: its texts would start at byte "
            "32772, past 32767\n");
  // A record type the file cannot hold is not laid out word by word: its
  // fields past word 32767 (from field 2185 on) would only echo that.
  std::string wide = fields;
  // Old and new text have the same nine characters, so no position shifts, and the search can go
  // on from the same place since the new text does not match. At 15 words a field, the first 2184
  // fields end at word 32762.
  for (std::size_t at = 0; (at = wide.find(" integer\n", at)) != std::string::npos;) wide.replace(at, 9, " text 30\n");
  // The second record type checks that the reader goes on after the limit without reporting it
  // again.
  EXPECT_EQ(error_lines(wide + "end\nrecord B\nend\n"),
            "f.zet:2692:3: error: the schema outgrows the file here: its texts would start at byte "
            "32772, past 32767\n");
  // 91 bytes a string: the 361st passes 32767.
  EXPECT_EQ(error_lines(strings + "end\n"),
            "f.zet:362:3: error: the field strings pass the 32767 bytes the file holds for them\n");
}

// Every statement and type, numbers spread over two record types, a given
// offset, a hidden field, a password: the same files as dbtool's.
const char* const full_zet = R"(# every statement of the language
hash 31
record CUST "Customers"
  key CUSTNO
  per extent 8
  extents 2
  field CUSTNO  text 4   "Customer number"
  field CITY    text 20  "City"   number 3
  field BALANCE money    "Balance"
  password BALANCE "secret" "second"
  index CITY
end

record ORDER "Orders"   # a comment after a statement
  key ORDERNO
  length 40
  field ORDERNO text 2   "Order number" number 2
  field QTY     integer 6 at 30 number 5
	field "ON HAND" hidden 3
  field WHEN    date
  field T       time
  field L       long
  field D       decimal
  field R       real
  field LOG     code 7 "\x41\\\"\xe9"
  INDEX QTY
end
link CUST at 36 ORDER
)";

const char* const full_json = R"({
  "header": {"hash_slots": 31},
  "record_types": [
    {"name": "CUST", "text": "Customers", "key_field": "CUSTNO", "per_extent": 8, "extents": 2},
    {"name": "ORDER", "text": "Orders", "key_field": "ORDERNO", "record_length": 40}
  ],
  "fields": [
    {"name": "CUSTNO", "string": "Customer number", "record_type": "CUST", "type": 5, "length": 4},
    {"name": "ORDERNO", "string": "Order number", "record_type": "ORDER", "type": 5, "length": 2},
    {"name": "CITY", "string": "City", "record_type": "CUST", "type": 5, "length": 20},
    {"name": "BALANCE", "string": "Balance", "record_type": "CUST", "type": 4},
    {"name": "QTY", "record_type": "ORDER", "type": 1, "length": 6, "offset": 30},
    {"name": "ON HAND", "record_type": "ORDER", "type": 100, "length": 3},
    {"name": "WHEN", "record_type": "ORDER", "type": 3},
    {"name": "T", "record_type": "ORDER", "type": 7},
    {"name": "L", "record_type": "ORDER", "type": 2},
    {"name": "D", "record_type": "ORDER", "type": 6},
    {"name": "R", "record_type": "ORDER", "type": 8},
    {"name": "LOG", "string": "A\\\"\u00e9", "record_type": "ORDER", "type": 7}
  ],
  "links": [{"type_a": "CUST", "type_b": "ORDER", "offset_a": 36}],
  "upasswd": [{"field": 4, "password": "secret", "second": "second"}],
  "field_idx": {"descriptors": [0, 3, 5], "btmapp": [0, 1]}
})";

TEST(zet_source, a_clean_source_builds_the_bytes_of_its_json_equivalent) {
  temp_dir dir;
  zet_result zet = read_zet(full_zet);
  // The text after << is built only on failure, when there is a first error to show.
  ASSERT_EQ(zet.errors.size(), 0u) << zet_error_line("f.zet", zet.errors[0]);
  replace_files(build_files(zet.db, records_source{}, (dir / "zet.db").string()));
  // Taken before the JSON build, which writes files of the same names into this directory.
  std::string zet_upasswd = read_text(dir / "upasswd");
  auto zet_index = read_bytes(dir / "field.idx");
  build_db(dir / "json.db", full_json);
  EXPECT_EQ(read_bytes(dir / "zet.db"), read_bytes(dir / "json.db"));
  EXPECT_EQ(zet_upasswd, read_text(dir / "upasswd"));
  EXPECT_EQ(zet_index, read_bytes(dir / "field.idx"));
  // A field number in five characters, then the password straight after it: BALANCE is field 4.
  EXPECT_EQ(zet_upasswd.substr(0, 11), "    4secret");

  // What the builder computed: the key first, the link values after the
  // fields, the given length kept.
  auto json = nlohmann::json::parse(dump_database((dir / "zet.db").string()));
  EXPECT_EQ(json["record_types"][0]["record_length"], 41);   // link values at 36 to 41
  EXPECT_EQ(json["record_types"][1]["record_length"], 40);
  EXPECT_EQ(json["fields"][2]["offset"], 5);                 // CITY after CUSTNO's two words
  // The link statement gives an offset for CUST alone, so ORDER's side goes to the next computed
  // word. QTY, given at 30, does not push it further: the six words 19 to 24 lie below that field.
  EXPECT_EQ(json["links"][0]["offset_b"], 19);               // after R, ORDER's last field
  EXPECT_EQ(json["record_types"][0]["extents"].size(), 2u);
}

}  // namespace

namespace {

// The example of the language's documentation is a clean source.
TEST(zet_source, the_documented_example_compiles) {
  // Ties the test to the document as it stands in the source tree at run time.
  std::string doc = kesta_test::read_text(std::filesystem::path(KESTA_SOURCE_DIR) / "tools/zet_lang/ZET.md");
  std::size_t heading = doc.find("## Example");
  ASSERT_NE(heading, std::string::npos);
  // The search begins at the heading, so code blocks earlier in the document are not taken for the
  // example.
  std::size_t start = doc.find("```\n", heading);
  ASSERT_NE(start, std::string::npos);
  // Four characters are the fence and its newline; what follows is the example's first line.
  start += 4;
  std::size_t end = doc.find("```\n", start);
  ASSERT_NE(end, std::string::npos);
  auto zet = kesta::dbtool::read_zet(doc.substr(start, end - start));
  // Each error becomes a failure of its own and the test goes on, so all of them are listed
  // together.
  for (const auto& e : zet.errors) ADD_FAILURE() << kesta::dbtool::zet_error_line("ZET.md example", e);
  // An empty or wrong block could read without errors, and the fixed counts would show it. They
  // change together with the example.
  EXPECT_EQ(zet.db.record_types.size(), 2u);
  EXPECT_EQ(zet.db.fields.size(), 12u);
  EXPECT_TRUE(zet.db.upasswd.has_value());
  EXPECT_TRUE(zet.db.field_idx.has_value());
}

}  // namespace
