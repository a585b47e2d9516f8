// The ZET reader: every error of a source with its line and column, and
// clean sources built to the same bytes as their JSON equivalents.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <string>

#include "build/db_create.h"
#include "dump/db_dump.h"
#include "support/db_fixture.h"
#include "zet_lang/zet_report.h"
#include "zet_lang/zet_source.h"

namespace {

using namespace kesta_test;
using namespace kesta::dbtool;

// The error lines of a source, as zetc writes them for "f.zet".
std::string error_lines(const std::string& source) {
  // Only errors are gathered here. A source that draws nothing but warnings gives an empty string,
  // so the 256 record types without fields in the limits test add no warning lines to what is
  // compared. Each line ends in a newline, the last one too, and the expected strings must end the
  // same way.
  std::string lines;
  // Binding the loop to the errors member keeps the whole returned result alive until the loop
  // ends. Taking the list through a function that returns a reference would leave the loop reading
  // a destroyed object.
  for (const auto& e : read_zet(source).errors) lines += zet_error_line("f.zet", e) + "\n";
  return lines;
}

// A source and the report zetc writes for it as "f.zet": each error and
// warning with its line, a caret under the place and ~ under the rest of
// the word, and its notes.
struct report_case {
  // Names the case in a failure message, the only thing that tells one row from another since all
  // rows run inside a single test.
  const char* why;
  // The text as the reader gets it after C++ has read the literal. A doubled backslash leaves an
  // escape for the reader to decode, as in \\x09, which arrives as four characters; a single one,
  // as in \x01, puts the raw byte into the source. A raw NUL cannot be used here, because the
  // conversion to std::string would stop at it.
  const char* source;
  // Compared whole, so the order counts: errors stand by line and column even when one is settled
  // late, such as a key that turns out to name no field of its record. Columns count bytes from 1.
  // In "  field F integr" two blanks, five letters and a blank put F at column 9. The caret and
  // tildes cover the word as written, quotes included, so the name "F " gets four characters,
  // while a tab counts as one column.
  const char* report;
};

// Neighbouring literals join, so each line needs its own \n and each row a comma after its last
// literal. A raw hex escape takes in all hex digits after it: \xBF before "record" ends at the r,
// but before "end" it would swallow the e. In the row on numbers, X takes 2 and Y fails on the
// same 2. Z asks for 9 among 6 fields, W counts on from that wrong number without a second error,
// V takes 6, and U therefore comes to 7 and is reported.
const report_case report_cases[] = {
    {"unknown statement word, with and without a near keyword",
     "hash 64\n"
     "fild X integer\n"
     "qqq\n",
     "f.zet:2:1: error: unknown word \"fild\"; did you mean \"field\"?\n"
     "fild X integer\n"
     "^~~~\n"
     "f.zet:3:1: error: unknown word \"qqq\"; a statement begins with hash, record, end, key, length, per extent, extents, field, password, index or link\n"
     "qqq\n"
     "^~~\n"},
    {"a misspelt record: its body is not read line by line",
     "recrod A\n"
     "  field X integer\n"
     "  key X\n"
     "end\n"
     "record B\n"
     "end\n",
     "f.zet:1:1: error: unknown word \"recrod\"; did you mean \"record\"?\n"
     "recrod A\n"
     "^~~~~~\n"
     "f.zet:5:1: warning: record \"B\" has no fields\n"
     "record B\n"
     "^~~~~~\n"},
    {"a name used twice, with a note where it was first; a misspelt type",
     "record A\n"
     "  field F integer\n"
     "  field F integr \"x\"\n"
     "end\n",
     "f.zet:3:9: error: field \"F\" is already in record \"A\"\n"
     "  field F integr \"x\"\n"
     "        ^\n"
     "f.zet:2:9: note: first defined here\n"
     "  field F integer\n"
     "        ^\n"
     "f.zet:3:11: error: unknown type \"integr\"; did you mean \"integer\"?\n"
     "  field F integr \"x\"\n"
     "          ^~~~~~\n"},
    {"names and texts too long for their tables, counted in bytes",
     "record CUSTOMERS \"Customers of the shop\"\n"
     "  field 123456789012345678901234567890123456789012345 long\n"
     "end\n"
     "record \"K\\xC3\\xA4s\\xC3\\xA9r\\xC3\\xA9i\"\n"
     "end\n",
     "f.zet:1:8: error: record name \"CUSTOMERS\" is 9 bytes; a record name holds at most 8 bytes, as ATLOOK asks with 8\n"
     "record CUSTOMERS \"Customers of the shop\"\n"
     "       ^~~~~~~~~\n"
     "f.zet:1:18: error: the record text \"Customers of the shop\" is 21 bytes; a record text holds at most 16 bytes\n"
     "record CUSTOMERS \"Customers of the shop\"\n"
     "                 ^~~~~~~~~~~~~~~~~~~~~~~\n"
     "f.zet:2:9: error: field name \"123456789012345678901234567890123456789012345\" is 45 bytes; a field name holds at most 44 bytes\n"
     "  field 123456789012345678901234567890123456789012345 long\n"
     "        ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
     "f.zet:4:8: error: record name \"K\\xC3\\xA4s\\xC3\\xA9r\\xC3\\xA9i\" is 10 bytes; a record name holds at most 8 bytes, as ATLOOK asks with 8\n"
     "record \"K\\xC3\\xA4s\\xC3\\xA9r\\xC3\\xA9i\"\n"
     "       ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"},
    {"a space at the end of a field name is dropped by the file; a tab, and a record name's blank, are kept",
     "record \"R \"\n"
     "  field \"F \" integer\n"
     "  field \"G\\x09\" integer\n"
     "end\n",
     "f.zet:2:9: error: field name \"F \" ends in a space; the file pads field names with spaces and drops them at the end, so no lookup would find it\n"
     "  field \"F \" integer\n"
     "        ^~~~\n"},
    {"names shown with the source's escapes, long ones cut",
     "record A\n"
     "  key \"A\\x0A" "B\\x1B[31m\"\n"
     "  key \"x\"\n"
     "  field F integer\n"
     "end\n"
     "link A LLLLLLLL\n"
     "record B\n"
     "  index \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\"\n"
     "  field G integer\n"
     "end\n",
     "f.zet:2:7: error: key \"A\\x0A" "B\\x1B[31m\" is not a field of record \"A\"\n"
     "  key \"A\\x0A" "B\\x1B[31m\"\n"
     "      ^~~~~~~~~~~~~~~~\n"
     "f.zet:3:3: error: key is given twice\n"
     "  key \"x\"\n"
     "  ^~~\n"
     "f.zet:2:3: note: first given here\n"
     "  key \"A\\x0A" "B\\x1B[31m\"\n"
     "  ^~~\n"
     "f.zet:6:8: error: link to unknown record type \"LLLLLLLL\"\n"
     "link A LLLLLLLL\n"
     "       ^~~~~~~~\n"
     "f.zet:8:9: error: field name \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\"... is 70 bytes; a field name holds at most 44 bytes\n"
     "  index \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\"\n"
     "        ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"},
    {"did you mean: field names and record names",
     "record CUST\n"
     "  key CUSTN0\n"
     "  field CUSTNO text 4\n"
     "  password CUSTNUM \"pw\"\n"
     "  index CITY\n"
     "  field CITI text 9\n"
     "end\n"
     "link CSUT CUST\n",
     "f.zet:2:7: error: key \"CUSTN0\" is not a field of record \"CUST\"; did you mean \"CUSTNO\"?\n"
     "  key CUSTN0\n"
     "      ^~~~~~\n"
     "f.zet:4:12: error: password for \"CUSTNUM\", which is not a field of record \"CUST\"; did you mean \"CUSTNO\"?\n"
     "f.zet:5:9: error: index for \"CITY\", which is not a field of record \"CUST\"; did you mean \"CITI\"?\n"
     "  index CITY\n"
     "        ^~~~\n"
     "f.zet:8:6: error: link to unknown record type \"CSUT\"; did you mean \"CUST\"?\n"
     "link CSUT CUST\n"
     "     ^~~~\n"},
    {"a key that is too long",
     "record A\n"
     "  key K\n"
     "  field K text 257\n"
     "end\n",
     "f.zet:2:7: error: key \"K\" holds 257 bytes; a key holds at most 256\n"
     "  key K\n"
     "      ^\n"},
    {"lengths and counts out of range",
     "record A\n"
     "  length 2\n"
     "  per extent 0\n"
     "  extents 11\n"
     "  field T text 0\n"
     "  field U code 9\n"
     "  field V text \"Vee\"\n"
     "  field W integer at 2\n"
     "end\n"
     "hash 0\n"
     "hash 1e3\n"
     "hash 123456789012345678901234567890\n",
     "f.zet:2:10: error: length 2 is outside 3 to 32767\n"
     "  length 2\n"
     "         ^\n"
     "f.zet:3:14: error: per extent 0 is outside 1 to 1000000\n"
     "  per extent 0\n"
     "             ^\n"
     "f.zet:4:11: error: extents 11 is outside 0 to 10\n"
     "  extents 11\n"
     "          ^~\n"
     "f.zet:5:16: error: text length 0 is outside 1 to 32767\n"
     "  field T text 0\n"
     "               ^\n"
     "f.zet:6:11: error: code 9 needs a length: code 9 BYTES\n"
     "  field U code 9\n"
     "          ^~~~~~\n"
     "f.zet:7:11: error: text needs a length: text BYTES\n"
     "  field V text \"Vee\"\n"
     "          ^~~~\n"
     "f.zet:8:22: error: at 2 is outside 3 to 32767\n"
     "  field W integer at 2\n"
     "                     ^\n"
     "f.zet:10:6: error: hash 0 is outside 1 to 1000000\n"
     "hash 0\n"
     "     ^\n"
     "f.zet:11:6: error: hash: \"1e3\" is not a whole number\n"
     "hash 1e3\n"
     "     ^~~\n"
     "f.zet:12:6: error: hash \"123456789012345678901234567890\" is outside 1 to 1000000\n"
     "hash 123456789012345678901234567890\n"
     "     ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"},
    {"offsets past the record, link values among them; overlaps with a note",
     "record A\n"
     "  length 8\n"
     "  field K text 4 at 5\n"
     "  field L integer at 4\n"
     "  field M long at 8\n"
     "end\n"
     "link A at 3 A\n",
     "f.zet:5:9: error: field \"M\" ends at word 9, past the record length of 8 words\n"
     "  field M long at 8\n"
     "        ^\n"
     "f.zet:7:6: error: the link values of link \"A\" \"A\" (words 3 to 8) overlap field \"K\" (words 5 to 6)\n"
     "link A at 3 A\n"
     "     ^\n"
     "f.zet:3:9: note: field \"K\" takes words 5 to 6 here\n"
     "  field K text 4 at 5\n"
     "        ^\n"
     "f.zet:7:13: error: the link values of link \"A\" \"A\" end at word 15, past the record length of 8 words\n"
     "link A at 3 A\n"
     "            ^\n"},
    {"fields past word 32767",
     "record A\n"
     "  field F text 32767\n"
     "  field G text 32767\n"
     "  field G2 integer\n"
     "end\n"
     "record B\n"
     "  field H text 6 at 32766\n"
     "end\n",
     "f.zet:3:9: error: field \"G\" ends past word 32767\n"
     "  field G text 32767\n"
     "        ^\n"
     "f.zet:4:9: error: field \"G2\" ends past word 32767\n"
     "  field G2 integer\n"
     "        ^~\n"
     "f.zet:7:9: error: field \"H\" ends past word 32767\n"
     "  field H text 6 at 32766\n"
     "        ^\n"},
    {"statements in the wrong place; a record without its end",
     "field X integer\n"
     "end\n"
     "record A\n"
     "record B\n",
     "f.zet:1:1: error: field belongs inside a record: between record and end\n"
     "field X integer\n"
     "^~~~~\n"
     "f.zet:2:1: error: end without a record\n"
     "end\n"
     "^~~\n"
     "f.zet:4:1: error: record begins before record \"A\" has its end\n"
     "record B\n"
     "^~~~~~\n"
     "f.zet:3:1: note: record \"A\" begins here\n"
     "record A\n"
     "^~~~~~\n"
     "f.zet:4:1: error: record \"B\" has no end\n"
     "record B\n"
     "^~~~~~\n"},
    {"numbers taken twice or past the count, a record type defined twice",
     "record A\n"
     "  field X integer number 2\n"
     "  field Y integer number 2\n"
     "  field Z integer number 9\n"
     "  field W integer\n"
     "  field V integer number 6\n"
     "  field U integer\n"
     "end\n"
     "record A\n"
     "end\n",
     "f.zet:3:26: error: field number 2 is already taken by field \"X\"\n"
     "  field Y integer number 2\n"
     "                         ^\n"
     "f.zet:2:26: note: field \"X\" takes number 2 here\n"
     "  field X integer number 2\n"
     "                         ^\n"
     "f.zet:4:26: error: field number 9 is past the 6 fields of the source\n"
     "  field Z integer number 9\n"
     "                         ^\n"
     "f.zet:7:9: error: field \"U\" gets number 7, which is past the 6 fields of the source\n"
     "  field U integer\n"
     "        ^\n"
     "f.zet:9:8: error: record \"A\" is already defined\n"
     "record A\n"
     "       ^\n"
     "f.zet:1:8: note: first defined here\n"
     "record A\n"
     "       ^\n"},
    {"a broken field line in a numbered schema: no false number error",
     "record A\n"
     "  field X integer number 2\n"
     "  field Y integr number 1\n"
     "  field Z integer number 3\n"
     "end\n",
     "f.zet:3:11: error: unknown type \"integr\"; did you mean \"integer\"?\n"
     "  field Y integr number 1\n"
     "          ^~~~~~\n"},
    {"a quote or a control byte inside a name: the line's fault alone",
     "record A\n"
     "  field A\"B integer\n"
     "  field C\x01 integer\n"
     "end\n",
     "f.zet:2:10: error: a quote inside a word; put the whole word in quotes\n"
     "  field A\"B integer\n"
     "         ^\n"
     "f.zet:3:10: error: control character 0x01 in the source\n"
     "  field C\\x01 integer\n"
     "         ^~~~\n"},
    {"texts: no closing quote, unknown escape, a word glued to a text, words left over",
     "record A \"no end\n"
     "record B \"a\\qb\"\n"
     "record C \"x\"y\n"
     "record D \"Dee\" extra\n"
     "end\n",
     "f.zet:1:10: error: text without its closing quote\n"
     "record A \"no end\n"
     "         ^\n"
     "f.zet:2:1: error: record begins before record \"A\" has its end\n"
     "record B \"a\\qb\"\n"
     "^~~~~~\n"
     "f.zet:1:1: note: record \"A\" begins here\n"
     "record A \"no end\n"
     "^~~~~~\n"
     "f.zet:2:12: error: unknown escape in a text: write \\\", \\\\ or \\x and two hex digits\n"
     "record B \"a\\qb\"\n"
     "           ^\n"
     "f.zet:3:1: error: record begins before record \"B\" has its end\n"
     "record C \"x\"y\n"
     "^~~~~~\n"
     "f.zet:2:1: note: record \"B\" begins here\n"
     "record B \"a\\qb\"\n"
     "^~~~~~\n"
     "f.zet:3:13: error: a blank must follow the closing quote\n"
     "record C \"x\"y\n"
     "            ^\n"
     "f.zet:4:1: error: record begins before record \"C\" has its end\n"
     "record D \"Dee\" extra\n"
     "^~~~~~\n"
     "f.zet:3:1: note: record \"C\" begins here\n"
     "record C \"x\"y\n"
     "^~~~~~\n"
     "f.zet:4:16: error: unexpected \"extra\" after the statement\n"
     "record D \"Dee\" extra\n"
     "               ^~~~~\n"},
    {"passwords: never shown, nor their lines",
     "record A\n"
     "  field F integer\n"
     "  password F \"123456789012345678901234\"\n"
     "  password F \" x\"\n"
     "  password F \"7up\"\n"
     "  password F \"\"\n"
     "  password F secret\n"
     "  password F \"a\" \"b\" \"c\"\n"
     "  password G \"x\"\n"
     "  pasword F \"hush\"\n"
     "end\n",
     "f.zet:3:14: error: the password is 24 bytes; a password holds at most 23 bytes\n"
     "f.zet:4:14: error: a password cannot begin with a blank: the file would read it as none\n"
     "f.zet:5:14: error: a password cannot begin with a digit: the file would read it as part of the field number\n"
     "f.zet:6:14: error: the password is empty, which protects nothing\n"
     "f.zet:7:14: error: the password is written in quotes\n"
     "f.zet:8:22: error: unexpected word after the passwords; a password statement ends there\n"
     "f.zet:9:12: error: password for \"G\", which is not a field of record \"A\"\n"
     "f.zet:10:3: error: unknown word \"pasword\"; did you mean \"password\"?\n"},
    {"indexes: a field not in the record type, a field indexed twice",
     "record A\n"
     "  field F integer\n"
     "  index F\n"
     "  index F\n"
     "  index G\n"
     "  index\n"
     "end\n"
     "index F\n",
     "f.zet:4:9: error: field \"F\" is already indexed\n"
     "  index F\n"
     "        ^\n"
     "f.zet:3:9: note: first indexed here\n"
     "  index F\n"
     "        ^\n"
     "f.zet:5:9: error: index for \"G\", which is not a field of record \"A\"\n"
     "  index G\n"
     "        ^\n"
     "f.zet:6:8: error: index needs a field name\n"
     "  index\n"
     "       ^\n"
     "f.zet:8:1: error: index belongs inside a record: between record and end\n"
     "index F\n"
     "^~~~~\n"},
    {"settings given twice; words in any case",
     "Record A\n"
     "  KEY F\n"
     "  key F\n"
     "  Field F Integer\n"
     "  per extent 4\n"
     "  PER EXTENT 5\n"
     "END\n"
     "hash 64\n"
     "hash 65\n",
     "f.zet:3:3: error: key is given twice\n"
     "  key F\n"
     "  ^~~\n"
     "f.zet:2:3: note: first given here\n"
     "  KEY F\n"
     "  ^~~\n"
     "f.zet:6:3: error: per extent is given twice\n"
     "  PER EXTENT 5\n"
     "  ^~~\n"
     "f.zet:5:3: note: first given here\n"
     "  per extent 4\n"
     "  ^~~\n"
     "f.zet:9:1: error: hash is given twice\n"
     "hash 65\n"
     "^~~~\n"
     "f.zet:8:1: note: first given here\n"
     "hash 64\n"
     "^~~~\n"},
    {"a byte-order mark is passed over, CR LF line ends are read as LF",
     "\xEF\xBB\xBFrecord A\r\n"
     "  fild\r\n"
     "end\r\n",
     "f.zet:2:3: error: unknown word \"fild\"; did you mean \"field\"?\n"
     "  fild\n"
     "  ^~~~\n"},
    {"warnings: a key table too small, an unknown type code, a record type without fields, a large preallocation",
     "hash 7\n"
     "record A\n"
     "  key K\n"
     "  per extent 640\n"
     "  field K text 4\n"
     "  field C code 9 2\n"
     "end\n"
     "record E\n"
     "end\n"
     "record BIG\n"
     "  per extent 1000000\n"
     "  extents 10\n"
     "  field F text 20\n"
     "end\n",
     "f.zet:1:6: warning: hash 7 gives the key table 7 slots for up to 640 keyed records; once it is full, a search for a missing key never ends (give hash 801 or more)\n"
     "hash 7\n"
     "     ^\n"
     "f.zet:6:11: warning: type code 9 is none of the file's types (1 to 8, 100); dbtool check calls it unknown\n"
     "  field C code 9 2\n"
     "          ^~~~~~\n"
     "f.zet:8:1: warning: record \"E\" has no fields\n"
     "record E\n"
     "^~~~~~\n"
     "f.zet:10:1: warning: record \"BIG\" preallocates 228 MiB (10 x 1000000 records of 12 words); the file takes all of it at once\n"
     "record BIG\n"
     "^~~~~~\n"},
    {"a key table too small at its default size",
     "record A\n"
     "  key K\n"
     "  per extent 64\n"
     "  field K integer\n"
     "end\n",
     "f.zet:1:1: warning: the key table has the default 64 slots for up to 64 keyed records; once it is full, a search for a missing key never ends (give hash 81 or more)\n"
     "record A\n"
     "^~~~~~\n"},
    {"an empty source",
     "# nothing here\n",
     "f.zet: warning: the source defines no record types; the database holds none\n"},
    {"a long line is shown around its column",
     "record A\n"
     "  field F integer \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" bogus \"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\"\n"
     "end\n",
     "f.zet:2:112: error: unexpected \"bogus\"; after the type come a \"string\", at WORD and number N\n"
     "...xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" bogus \"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\n"
     "                                           ^~~~~\n"},
    {"a tab before the column stays in the caret line",
     "record A\n"
     "\tfield\tF\tinteger\tat 2\n"
     "end\n",
     "f.zet:2:21: error: at 2 is outside 3 to 32767\n"
     "\tfield\tF\tinteger\tat 2\n"
     "\t     \t \t       \t   ^\n"},
};

// The figures in the warnings follow from the sources. 640 keyed records ask for 801 slots and 64
// ask for 81, which is five quarters of the count plus one. BIG has no key and stays out of that
// count. Its record is 12 words long, as the text of 20 bytes takes ten words and begins at word
// 3, so 10 x 1000000 x 12 words of two bytes make 240000000 bytes, shown as 228 MiB.
TEST(zet_source, reports_of_broken_sources_with_their_lines_carets_and_notes) {
  // The report gets the source again because it quotes lines from it, so it must be the same text
  // the result was read from. EXPECT lets the remaining rows run after a mismatch. For a line with
  // a password statement, even a misspelt one, the expected text holds the message alone, with no
  // quoted line and no caret.
  for (const auto& row : report_cases)
    EXPECT_EQ(zet_report("f.zet", row.source, read_zet(row.source)), row.report) << row.why;
}

// Past 20 errors one line says how many more there are; a limit of 0
// shows them all.
TEST(zet_source, the_report_stops_after_its_error_limit) {
  std::string source = "record A\n";
  for (int i = 0; i < 25; ++i) source += "  fild\n";
  source += "end\n";
  zet_result result = read_zet(source);
  // All sums below rest on this count, so the test ends here when it is off.
  ASSERT_EQ(result.errors.size(), 25u);
  std::string shown = zet_report("f.zet", source, result);
  // An error takes three lines here: message, quoted source line and caret line. Twenty of them
  // and the closing line make 61. The exact count also leaves no room for a warning that record A
  // has no fields.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 20 * 3 + 1) << shown;
  EXPECT_NE(shown.find("f.zet:21:3: error"), std::string::npos);
  EXPECT_EQ(shown.find("f.zet:22:3: error"), std::string::npos);
  // Cuts out the last line. The search starts two characters from the end to step over the final
  // newline, finds the newline before the last line, and the 1 added moves to that line's first
  // character. If the text had just one line, npos plus 1 would wrap to 0 and the whole text would
  // be compared.
  EXPECT_EQ(shown.substr(shown.rfind('\n', shown.size() - 2) + 1),
            "f.zet: 5 more errors not shown (zetc -error-limit N shows N, 0 all)\n");
  // With no limit there are 75 lines, and the equality shows that no closing line about hidden
  // errors is added.
  std::string all = zet_report("f.zet", source, result, 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 25 * 3);
  // The number in the closing line is the rest, not the total: 25 errors less the 2 shown leave
  // 23.
  std::string two = zet_report("f.zet", source, result, 2);
  EXPECT_EQ(two.substr(two.rfind('\n', two.size() - 2) + 1),
            "f.zet: 23 more errors not shown (zetc -error-limit N shows N, 0 all)\n");
}

// The statement that passes a limit of the file layout is the one named.
TEST(zet_source, limits_of_the_layout_are_reported_where_the_source_passes_them) {
  // Each string grows past one limit while staying within the others, so that a single error is
  // expected. The loops run on beyond the failing statement where they can, which shows that the
  // statements after it do not repeat the error.
  std::string types, fields = "record A\n", strings = "record A\n";
  for (int i = 1; i <= 256; ++i) types += "record R" + std::to_string(i) + "\nend\n";
  for (int i = 1; i <= 2691; ++i) fields += "  field F" + std::to_string(i) + " integer\n";
  // At 90 characters and one more byte, 360 strings take 32760 bytes and still fit. The type text
  // 1 keeps the fields so small that 400 of them stay far below the last word of a record.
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
  // Both texts are nine characters long, so the replacement moves nothing behind it. The search
  // may start again at the same place because the new text no longer matches there, and that is
  // also what ends the loop. Each field grows to 15 words: field 2185 would begin at 3 + 2184 * 15
  // = 32763 and end at 32777.
  for (std::size_t at = 0; (at = wide.find(" integer\n", at)) != std::string::npos;) wide.replace(at, 9, " text 30\n");
  // Record B comes after the limit is passed and must not bring the same error a second time.
  EXPECT_EQ(error_lines(wide + "end\nrecord B\nend\n"),
            "f.zet:2692:3: error: the schema outgrows the file here: its texts would start at byte "
            "32772, past 32767\n");
  // 44 bytes a name and its NUL: the 729th passes 32767.
  std::string names = "record A\n";
  // The first 728 names take 728 * 45 = 32760 bytes and fit. With 800 fields the sum used above
  // gives 480 + 9600 = 10080, so the limit on where the texts start stays out of this case.
  for (int i = 1; i <= 800; ++i) {
    std::string name = "N" + std::to_string(i);
    // The padding brings each name to 44 bytes, the most a field name may have, so no error about
    // a single name gets in. The letter n after the digits keeps the names apart: N1 and N11
    // differ at the third character. The subtraction is unsigned and would wrap for a name longer
    // than 44.
    names += "  field " + name + std::string(44 - name.size(), 'n') + " integer\n";
  }
  EXPECT_EQ(error_lines(names + "end\n"),
            "f.zet:730:3: error: the field names pass the 32767 bytes the file counts for them (each name and a NUL)\n");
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
  field QTY     integer 6 at 10 number 5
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

// Fields stand here by number, while the ZET source groups them by record type. A field without a
// number counts on from the one before it: BALANCE follows CITY's 3 as 4, ON HAND follows QTY's 5
// as 6, and so on up to LOG as 12. The password entry names BALANCE by its 4, and the descriptors
// 3 and 5 are CITY and QTY, so a number changed in the source has to be changed in these places
// too.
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
    {"name": "QTY", "record_type": "ORDER", "type": 1, "length": 6, "offset": 10},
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

// Both sources go through the builder into one temporary directory, and the results are compared
// as bytes. Equal files alone would not show that the layout is right, since both could share a
// mistake, so the end of the test checks computed offsets against fixed numbers.
TEST(zet_source, a_clean_source_builds_the_bytes_of_its_json_equivalent) {
  temp_dir dir;
  zet_result zet = read_zet(full_zet);
  // The message after << is evaluated only when the check fails, so errors[0] is not touched while
  // the list is empty. ASSERT rather than EXPECT keeps a database with errors from being built.
  ASSERT_EQ(zet.errors.size(), 0u) << zet_error_line("f.zet", zet.errors[0]);
  replace_files(build_files(zet.db, records_source{}, (dir / "zet.db").string()));
  // The second build writes upasswd and field.idx under the same names in the same directory. Both
  // have to be read before it runs, or the comparisons below would hold the JSON build's files
  // against themselves.
  std::string zet_upasswd = read_text(dir / "upasswd");
  auto zet_index = read_bytes(dir / "field.idx");
  build_db(dir / "json.db", full_json);
  EXPECT_EQ(read_bytes(dir / "zet.db"), read_bytes(dir / "json.db"));
  EXPECT_EQ(zet_upasswd, read_text(dir / "upasswd"));
  EXPECT_EQ(zet_index, read_bytes(dir / "field.idx"));
  // The field number is right-aligned in five characters and the password follows with no gap:
  // four blanks, the 4 of BALANCE, then six letters make the 11 compared. This is why a password
  // that begins with a digit is refused.
  EXPECT_EQ(zet_upasswd.substr(0, 11), "    4secret");

  // What the builder computed: the key first, the link values after the
  // fields, the given length kept.
  auto json = nlohmann::json::parse(dump_database((dir / "zet.db").string()));
  EXPECT_EQ(json["record_types"][0]["record_length"], 41);   // link values at 36 to 41
  // The last word in use is 31, where the link values that begin at 26 end, yet the length stays
  // at the 40 the source gives.
  EXPECT_EQ(json["record_types"][1]["record_length"], 40);
  EXPECT_EQ(json["fields"][2]["offset"], 5);                 // CITY after CUSTNO's two words
  // QTY moves the next field on by one word although the source gives it a length of 6, so for
  // this integer the length is not the space it takes in the record.
  EXPECT_EQ(json["fields"][5]["offset"], 11);                // ON HAND after QTY, given at 10
  EXPECT_EQ(json["links"][0]["offset_b"], 26);               // after LOG, ORDER's last field
  // The two extents given in the source are present in the file although no records were supplied.
  EXPECT_EQ(json["record_types"][0]["extents"].size(), 2u);
}

// A field without an offset goes to the first word past every field before
// it, given or computed; so a key given at word 3 is what a key left open
// would be.
TEST(zet_source, a_field_without_an_offset_follows_every_field_before_it) {
  // K takes words 3 and 4, so L goes to 5. M is given 10 and as a long takes 10 and 11, so N goes
  // to 12. The words 6 to 9 are left as a gap: a later field does not go back to fill it.
  const char* given = "record A\n  key K\n  field K text 4 at 3\n  field L integer\n  field M long at 10\n"
                      "  field N integer\nend\nlink A A\n";
  zet_result zet = read_zet(given);
  ASSERT_EQ(zet.errors.size(), 0u) << zet_error_line("f.zet", zet.errors[0]);
  std::vector<int> offsets;
  // No field has a number, so the list keeps the order of the source and the offsets can be
  // compared by position.
  for (const auto& f : zet.db.fields) offsets.push_back(f.offset);
  EXPECT_EQ(offsets, (std::vector<int>{3, 5, 10, 12}));
  // A link from a record type to itself puts both sides into the same record. Each side takes six
  // words: the first 13 to 18, directly after N, and the second 19 to 24, which makes 24 the
  // record length checked below.
  EXPECT_EQ(zet.db.links[0].entry.offset_a, 13);
  EXPECT_EQ(zet.db.links[0].entry.offset_b, 19);
  EXPECT_EQ(zet.db.record_types[0].record_length, 24);
  // The same key without its offset. L must come out at 5 again, which shows that K was placed on
  // words 3 and 4.
  zet_result open = read_zet("record A\n  key K\n  field K text 4\n  field L integer\nend\n");
  ASSERT_EQ(open.errors.size(), 0u);
  EXPECT_EQ(open.db.fields[1].offset, 5);
}

}  // namespace

namespace {

// The example of the language's documentation is a clean source.
TEST(zet_source, the_documented_example_compiles) {
  // The document is read when the test runs, so an edit to it can fail this test without any code
  // being rebuilt.
  std::string doc = kesta_test::read_text(std::filesystem::path(KESTA_SOURCE_DIR) / "tools/zet_lang/ZET.md");
  std::size_t heading = doc.find("## Example");
  ASSERT_NE(heading, std::string::npos);
  // Looks for a fence with nothing after its three backquotes. An opening fence that carries a
  // language tag would be passed over, and the closing one taken for the start.
  std::size_t start = doc.find("```\n", heading);
  ASSERT_NE(start, std::string::npos);
  // Steps over the three backquotes and the newline, so the source begins with the first line
  // inside the block. The check before it matters: npos plus 4 would wrap to a small position and
  // read from the top of the document.
  start += 4;
  std::size_t end = doc.find("```\n", start);
  ASSERT_NE(end, std::string::npos);
  auto zet = kesta::dbtool::read_zet(doc.substr(start, end - start));
  // Adds one failure for each error, so a broken example shows all of them in one run, with lines
  // counted from the start of the block.
  for (const auto& e : zet.errors) ADD_FAILURE() << kesta::dbtool::zet_error_line("ZET.md example", e);
  // These counts guard against cutting out the wrong block, or an empty one, which would also read
  // without errors. They have to follow the example when its record types or fields change.
  EXPECT_EQ(zet.db.record_types.size(), 2u);
  EXPECT_EQ(zet.db.fields.size(), 12u);
  EXPECT_TRUE(zet.db.upasswd.has_value());
  EXPECT_TRUE(zet.db.field_idx.has_value());
}

}  // namespace
