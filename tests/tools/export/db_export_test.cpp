// Export: the example database as CSV and JSON, values by type code,
// protected fields, CSV quoting, and the program's refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "check/db_check.h"
#include "export/db_export.h"
#include "support/db_fixture.h"
#include "export_output.h"
#include "build/db_source.h"

namespace {

using namespace kesta_test;
using kesta::dbtool::export_database;
using kesta::dbtool::export_format;
using kesta::dbtool::export_options;
using kesta::dbtool::source_error;

// Leaves every option besides format and type at its default, so protected fields stay out of the
// JSON as they do out of CSV.
export_options as_json(const std::string& type = "") {
  export_options o;
  o.format = export_format::json;
  o.type = type;
  return o;
}

// The returned path lies inside dir, so the caller must keep the temp_dir alive while it uses the
// file. The rows and names expected by the three tests that call this come from
// examples/file.json; editing that file means editing them too.
fs::path example(const temp_dir& dir) {
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  return dir / "file.db";
}

TEST(dbtool_export, example_database_as_csv_and_json) {
  temp_dir dir;
  fs::path file = example(dir);
  export_options cust;
  cust.type = "CUST";
  // A default export_options writes CSV: a header line, then one line per record, each ended by
  // CRLF. Record numbers start again at 1 in each record type, as the ORDER export below shows.
  EXPECT_EQ(exported(file, cust),
            "record_number,CUSTNO,CITY,BALANCE\r\n"
            "1,C001,Lisbon,1200\r\n"
            "2,C002,Oslo,-50\r\n");
  export_options one;
  one.type = "ORDER";
  EXPECT_EQ(exported(file, one), "record_number,ORDERNO,QTY\r\n1,O1,3\r\n");
  // Compares the whole text, so the layout is pinned as well as the data. A change of indentation
  // or line breaks fails here even when the result parses to the same JSON.
  EXPECT_EQ(exported(file, as_json()),
            "{\"record_types\": [\n"
            " {\"number\": 1, \"name\": \"CUST\", \"text\": \"Customers\",\n"
            "  \"columns\": [\"record_number\", \"CUSTNO\", \"CITY\", \"BALANCE\"],\n"
            "  \"rows\": [\n"
            "   [1, \"C001\", \"Lisbon\", 1200],\n"
            "   [2, \"C002\", \"Oslo\", -50]\n"
            "  ]},\n"
            " {\"number\": 2, \"name\": \"ORDER\", \"text\": \"Orders\",\n"
            "  \"columns\": [\"record_number\", \"ORDERNO\", \"QTY\"],\n"
            "  \"rows\": [\n"
            "   [1, \"O1\", 3]\n"
            "  ]}\n"
            "]}\n");
}

TEST(dbtool_export, values_are_decoded_by_type_code) {
  temp_dir dir;
  // The second record sets only N3, so its other columns show what an unset field exports as. The
  // third record is free, and NONE has neither records nor fields.
  build_db(dir / "file.db", R"({
    "record_types": [{"name": "ALL", "records": [
      {"fields": {"N1": -7, "N2": -70000, "N3": 5, "N4": 2147483647, "T": "a b\u0000\u0000", "B6": "0102",
                  "N7": 65535, "B8": "ff", "H": "abcdef", "U": "\u00e9t\u00e9"}},
      {"fields": {"N3": 32768}},
      {"free": true}]},
      {"name": "NONE", "records": []}],
    "fields": [{"name": "N1", "record_type": 1, "type": 1}, {"name": "N2", "record_type": 1, "type": 2},
               {"name": "N3", "record_type": 1, "type": 3}, {"name": "N4", "record_type": 1, "type": 4},
               {"name": "T", "record_type": 1, "type": 5, "length": 7}, {"name": "B6", "record_type": 1, "type": 6},
               {"name": "N7", "record_type": 1, "type": 7}, {"name": "B8", "record_type": 1, "type": 8},
               {"name": "H", "record_type": 1, "type": 100, "length": 3},
               {"name": "U", "record_type": 1, "type": 5, "length": 3}]})");
  // 0x8000 of type code 3 is the empty value; trailing blanks and NULs go;
  // 8-byte and hidden fields are hex; bytes above 127 through the code page.
  export_options all_types;
  all_types.type = "ALL";
  all_types.encoding = "latin1";
  // N7 holds 65535 and comes out as -1, the same 16 bits read as signed. B6 is given two bytes and
  // is filled with zeros to eight: 0102 becomes 0102000000000000. Unset numbers export as 0 and
  // unset texts as nothing. The free record yields no row, so the output ends at record 2.
  EXPECT_EQ(exported(dir / "file.db", all_types),
            "record_number,N1,N2,N3,N4,T,B6,N7,B8,H,U\r\n"
            "1,-7,-70000,5,2147483647,a b,0102000000000000,-1,ff00000000000000,abcdef,\xc3\xa9t\xc3\xa9\r\n"
            "2,0,0,,0,,0000000000000000,0,0000000000000000,000000,\r\n");
  // Copied from all_types to keep the encoding. A record type without records still gets its
  // header line, here with record_number alone because it has no fields.
  export_options none = all_types;
  none.type = "NONE";
  EXPECT_EQ(exported(dir / "file.db", none), "record_number\r\n");
  export_options json_latin1 = as_json();
  json_latin1.encoding = "latin1";
  auto json = nlohmann::json::parse(exported(dir / "file.db", json_latin1));
  // A reference into json, not a copy, so json has to outlive it.
  const auto& rows = json["record_types"][0]["rows"];
  // Must stop the test on failure: indexing a const JSON array past its end, as rows[1] would, is
  // undefined behaviour.
  ASSERT_EQ(rows.size(), 2u);
  // Column 0 is the record number, so the field at position n of the dictionary is at index n: 2
  // is N2, 5 is T, 10 is U.
  EXPECT_EQ(rows[1][0], 2);
  EXPECT_EQ(rows[0][2], -70000);
  EXPECT_EQ(rows[0][5], "a b");
  EXPECT_EQ(rows[0][10], "\u00e9t\u00e9");
  // JSON can tell the empty value from an empty text, so N3 is null here where CSV leaves nothing
  // between the commas.
  EXPECT_TRUE(rows[1][3].is_null());
  EXPECT_EQ(json["record_types"][1]["rows"].size(), 0u);
  EXPECT_EQ(json["record_types"][1]["columns"], nlohmann::json::array({"record_number"}));
}

TEST(dbtool_export, texts_with_commas_quotes_and_line_ends_are_quoted) {
  temp_dir dir;
  // The backslash escapes are read by the JSON parser, since a raw string leaves them alone.
  // Comma, quote, CRLF and a lone line feed each occur in a value of their own, and the field name
  // has both a comma and quotes, so the header is tested too.
  build_db(dir / "file.db", R"({
    "record_types": [{"name": "T", "records": [
      {"fields": {"A": "x,y", "B": "say \"hi\"", "C": "one\r\ntwo", "NAME, \"QUOTED\"": "plain"}},
      {"fields": {"A": "\"", "B": "\n", "C": " lead", "NAME, \"QUOTED\"": ","}}]}],
    "fields": [{"name": "A", "record_type": 1, "type": 5, "length": 10},
               {"name": "B", "record_type": 1, "type": 5, "length": 10},
               {"name": "C", "record_type": 1, "type": 5, "length": 10},
               {"name": "NAME, \"QUOTED\"", "record_type": 1, "type": 5, "length": 10}]})");
  // A quote inside a quoted value is doubled, so the value made of one quote becomes four:
  // opening, two for the quote, closing. A leading blank is kept and does not cause quoting.
  EXPECT_EQ(exported(dir / "file.db", {}),
            "record_number,A,B,C,\"NAME, \"\"QUOTED\"\"\"\r\n"
            "1,\"x,y\",\"say \"\"hi\"\"\",\"one\r\ntwo\",plain\r\n"
            "2,\"\"\"\",\"\n\", lead,\",\"\r\n");
  // Parsing the JSON back has to return the original texts, which shows that its escaping loses
  // nothing.
  auto json = nlohmann::json::parse(exported(dir / "file.db", as_json()));
  EXPECT_EQ(json["record_types"][0]["columns"][4], "NAME, \"QUOTED\"");
  EXPECT_EQ(json["record_types"][0]["rows"][0][2], "say \"hi\"");
  EXPECT_EQ(json["record_types"][0]["rows"][0][3], "one\r\ntwo");
  EXPECT_EQ(json["record_types"][0]["rows"][1][2], "\n");
}

TEST(dbtool_export, read_protected_fields_are_left_out_unless_all) {
  temp_dir dir;
  // The entries in upasswd name fields by position counted from 1, so 2 is PAY and 3 is NOTE.
  build_db(dir / "file.db", R"({
    "record_types": [{"name": "P", "records": [{"fields": {"NAME": "ann", "PAY": 900, "NOTE": "n"}}]}],
    "fields": [{"name": "NAME", "record_type": 1, "type": 5, "length": 4},
               {"name": "PAY", "record_type": 1, "type": 4},
               {"name": "NOTE", "record_type": 1, "type": 5, "length": 2}],
    "upasswd": [{"field": 2, "password": "secret"}, {"field": 3, "password": ""}]})");
  EXPECT_EQ(exported(dir / "file.db"), "record_number,NAME,NOTE\r\n1,ann,n\r\n");   // a blank password protects nothing
  export_options all;
  all.all = true;
  // PAY returns to its dictionary position between NAME and NOTE, not to the end of the line.
  EXPECT_EQ(exported(dir / "file.db", all), "record_number,NAME,PAY,NOTE\r\n1,ann,900,n\r\n");
}

TEST(dbtool_export, damaged_foreign_and_unknown_are_refused_with_a_message) {
  temp_dir dir;
  fs::path file = example(dir);
  // Turns the outcome into a string, so an export that wrongly succeeds fails the search with
  // "accepted" in the output. It holds file by reference and exports anew on each call, so it sees
  // the damage done to the file between calls. Exceptions of other types pass through and fail the
  // test.
  auto message = [&](const export_options& o) -> std::string {
    try {
      exported(file, o);
    } catch (const source_error& e) {
      return e.what();
    }
    return "accepted";
  };
  export_options unknown;
  unknown.type = "NOPE";
  EXPECT_NE(message(unknown).find("no record type is named \"NOPE\""), std::string::npos) << message(unknown);

  auto bytes = read_bytes(file);
  // Swaps the two bytes of each 16-bit word, as on a machine of the other byte order: 12 34 56 78
  // becomes 34 12 78 56. The bound i + 1 leaves the last byte of an odd-sized file in place.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  write_bytes(file, bytes);
  EXPECT_NE(message({}).find("byteflip"), std::string::npos) << message({});

  // Cuts the file that is already swapped, so both kinds of damage are present from here on.
  fs::resize_file(file, 200);
  EXPECT_NE(message({}).find("dbtool check"), std::string::npos) << message({});
}

TEST(dbtool_export, program_writes_the_export_and_no_progress_off_a_terminal) {
  temp_dir dir;
  fs::path file = example(dir);
  const std::string dbtool = std::string(DBTOOL) + " export ";
  // The option follows the file name here and precedes it in the JSON run below; the program has
  // to take both orders.
  child_result csv = run_child(dbtool + file.string() + " --type CUST", dir.path());
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out, "record_number,CUSTNO,CITY,BALANCE\r\n1,C001,Lisbon,1200\r\n2,C002,Oslo,-50\r\n");
  EXPECT_EQ(csv.err, "");
  child_result json = run_child(dbtool + "--format json " + file.string(), dir.path());
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(nlohmann::json::parse(json.out)["record_types"][1]["rows"][0][1], "O1");

  child_result unknown = run_child(dbtool + file.string() + " --type NOPE", dir.path());
  EXPECT_EQ(unknown.status, 1);
  // A refusal leaves standard output empty, so no header line reaches whatever reads it.
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "dbtool: " + file.string() + ": no record type is named \"NOPE\"\n");
  child_result missing = run_child(dbtool + (dir / "none.db").string(), dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  // Only a status other than 0 is required here; the exact number and the message are left open.
  EXPECT_NE(run_child(dbtool + "--format xml " + file.string(), dir.path()).status, 0);
  // Writes to /dev/full fail with "no space left". The redirection is quoted for the inner sh, so
  // it applies to the program's standard output while its error output still reaches the test.
  child_result full = run_child("sh -c " + shell_quoted(dbtool + file.string() + " --type CUST >/dev/full"), dir.path());
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "dbtool: cannot write the export to standard output: No space left on device\n");
}

// A file of 64 MiB or more shows its progress on a terminal only, and only
// when the rows do not go to that terminal.
TEST(dbtool_export, progress_of_a_large_file_goes_to_a_terminal_only) {
  temp_dir dir;
  build_db(dir / "big.db", R"({"record_types": [{"name": "A", "record_length": 16, "per_extent": 2200000,
                                                 "next_record": 2200001}]})");
  // Without a file of this size, 67,108,864 bytes, the empty error output below would prove
  // nothing. Spread over 2,200,000 records that is about 31 bytes each, so lowering record_length
  // or per_extent can fall short.
  ASSERT_GE(fs::file_size(dir / "big.db"), 64u << 20);
  const std::string command = std::string(DBTOOL) + " export " + (dir / "big.db").string() + " >/dev/null";
  child_result piped = run_child(command, dir.path());
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  // Placed after the piped run, so that half is checked even where script is not installed.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  // script runs the command on a pseudo-terminal and records what appears there. The -e option
  // passes on the command's own exit status, without which tty.status would say nothing about
  // dbtool. The redirection to /dev/null is inside the quoted command, so only the error output
  // reaches the terminal.
  child_result tty = run_child("script -qec " + shell_quoted(command) + " " + (dir / "typescript").string(), dir.path());
  EXPECT_EQ(tty.status, 0);
  std::string seen = read_text(dir / "typescript");
  // The carriage return goes back to the start of the line, so each percentage overwrites the one
  // before. Finding both an early value and 100 shows that progress runs through to the end.
  EXPECT_NE(seen.find("\rdbtool export: 2%"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\rdbtool export: 100%"), std::string::npos) << seen;

  // Rows on that same terminal: no progress line mixes with them.
  const std::string to_terminal = std::string(DBTOOL) + " export " + (dir / "big.db").string();
  child_result rows = run_child("script -qec " + shell_quoted(to_terminal) + " " + (dir / "rows").string(), dir.path());
  EXPECT_EQ(rows.status, 0);
  // Searches without the carriage return or a percentage, so progress text in any form would be
  // found.
  EXPECT_EQ(read_text(dir / "rows").find("dbtool export:"), std::string::npos);
  // A database written to a file leaves the terminal to the progress line.
  child_result sqlite = run_child(
      "script -qec " + shell_quoted(to_terminal + " --format sqlite " + (dir / "big.sqlite").string()) + " " +
          (dir / "sqlite").string(),
      dir.path());
  EXPECT_EQ(sqlite.status, 0);
  EXPECT_NE(read_text(dir / "sqlite").find("\rdbtool export: 100%"), std::string::npos);
}

}  // namespace

namespace {

// Twelve fields, so that a password "23pw" read on into the number would
// name field 123 or field 12 (with "2pw"): both readers take the number from
// the 5-byte column alone, as the dictionary open does (dict_open_test).
const char* twelve_fields = R"({
    "record_types": [{"name": "P", "records": [{"fields": {"F1": "a", "F12": "b"}}]}],
    "fields": [{"name": "F1", "record_type": 1, "type": 5, "length": 1},
               {"name": "F2", "record_type": 1, "type": 5, "length": 1},
               {"name": "F3", "record_type": 1, "type": 5, "length": 1},
               {"name": "F4", "record_type": 1, "type": 5, "length": 1},
               {"name": "F5", "record_type": 1, "type": 5, "length": 1},
               {"name": "F6", "record_type": 1, "type": 5, "length": 1},
               {"name": "F7", "record_type": 1, "type": 5, "length": 1},
               {"name": "F8", "record_type": 1, "type": 5, "length": 1},
               {"name": "F9", "record_type": 1, "type": 5, "length": 1},
               {"name": "F10", "record_type": 1, "type": 5, "length": 1},
               {"name": "F11", "record_type": 1, "type": 5, "length": 1},
               {"name": "F12", "record_type": 1, "type": 5, "length": 1}]})";

TEST(dbtool_export, a_password_that_begins_with_a_digit_protects_the_field_of_its_column) {
  temp_dir dir;
  build_db(dir / "file.db", twelve_fields);
  // The number is right-aligned in five characters and the password follows with no separator: 5 +
  // 3 + 43 = 51 characters. A reader that went on through the digits would see 12 and hide F12
  // instead of F1.
  std::string record = "    1" + std::string("2pw") + std::string(43, ' ');
  ASSERT_EQ(record.size(), 51u);
  write_text(dir / "upasswd", record);
  export_options one;
  one.type = "P";
  EXPECT_EQ(exported(dir / "file.db", one), "record_number,F2,F3,F4,F5,F6,F7,F8,F9,F10,F11,F12\r\n1,,,,,,,,,,,b\r\n")
      << "field 1 hidden, field 12 shown";
  std::vector<kesta::dbtool::problem> found;
  // check_database hands over problems one at a time through the callback. The list must stay
  // empty, which shows that the checker reads the same record without complaint.
  kesta::dbtool::check_database((dir / "file.db").string(),
                                [&](const kesta::dbtool::problem& p) { found.push_back(p); });
  // found.front() is evaluated only when the expectation fails, and then the list has an element.
  EXPECT_TRUE(found.empty()) << found.front().kind << ": " << found.front().message;
}

// What protects fields cannot be read: nothing is exported (unless --all),
// and check names it. A folder stands in for an unreadable file (root reads
// any file); a normal user's file without read permission does too.
TEST(dbtool_export, an_upasswd_that_cannot_be_read_hides_everything) {
  temp_dir dir;
  build_db(dir / "file.db", twelve_fields);
  fs::create_directory(dir / "upasswd");
  try {
    exported(dir / "file.db");
    // Reached only when the export returns without throwing; otherwise a missing exception would
    // pass unnoticed.
    ADD_FAILURE() << "exported";
  } catch (const source_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read " + (dir / "upasswd").string() +
                                         ": is a directory; the fields it protects are not known, so "
                                         "nothing is exported (--all exports every field)");
  }
  export_options all;
  all.all = true;
  // The folder is still in place, so exporting every field must not depend on reading upasswd.
  EXPECT_EQ(exported(dir / "file.db", all), "record_number,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,F11,F12\r\n1,a,,,,,,,,,,,b\r\n");
  std::vector<std::string> kinds;
  kesta::dbtool::check_database((dir / "file.db").string(),
                                [&](const kesta::dbtool::problem& p) { kinds.push_back(p.kind); });
  // Comparing the whole list also rules out a second problem reported for the same cause.
  EXPECT_EQ(kinds, std::vector<std::string>{"upasswd-unreadable"});
}

}  // namespace
