// dbtool sql: the record types of database files as tables of one
// connection, statements from the command line or standard input, and the
// rows as CSV, JSON or an aligned table.
#include <gtest/gtest.h>

#include <string>

#include "support/db_fixture.h"
#include "support/child_run.h"

namespace {

using namespace kesta_test;

// The hex at byte 6 of each order is the linked customer's record number, low byte first: the
// orders of 3 and 4 point to customer 2 and the order of 5 to customer 1, so the sums are 7 and 5.
// Link offsets count 16-bit words from 1, so offset_a 4 is that byte 6. CUSTNO and CITY take words
// 3 to 11, which puts the customer's side at word 12; a longer CITY would have to move offset_b.
// The city has a comma, quotes and a byte above 0x7F to exercise quoting and code pages.
const char* const shop_source = R"({
  "record_types": [
    {"name": "CUST", "key_field": "CUSTNO", "records": [
      {"fields": {"CUSTNO": "C1", "CITY": "Z\u0081rich, \"old\""}}, {"fields": {"CUSTNO": "C2", "CITY": "Oslo"}}]},
    {"name": "ORDER", "records": [
      {"fields": {"QTY": 3}, "raw": [{"at": 6, "hex": "02000000"}]},
      {"fields": {"QTY": 4}, "raw": [{"at": 6, "hex": "02000000"}]},
      {"fields": {"QTY": 5}, "raw": [{"at": 6, "hex": "01000000"}]}]}],
  "fields": [{"name": "CUSTNO", "record_type": "CUST", "type": 5, "length": 4},
             {"name": "CITY", "record_type": "CUST", "type": 5, "length": 14},
             {"name": "QTY", "record_type": "ORDER", "type": 1}],
  "links": [{"type_a": "ORDER", "type_b": "CUST", "offset_a": 4, "offset_b": 12}]
})";

// ORDER is an SQL keyword and has to stay in double quotes. The final ORDER BY fixes the row
// order, since the expected outputs are compared whole.
const std::string join =
    "SELECT c.CUSTNO, c.CITY, sum(o.QTY) AS qty FROM \"ORDER\" o JOIN CUST c ON c.record_number = o.link1_a1 "
    "GROUP BY 1 ORDER BY 1";

struct shop {
  temp_dir dir;
  shop() { build_db(dir / "shop.db", shop_source); }
  // The arguments reach the shell as they are, so a caller quotes each statement and path itself.
  // Without input, standard input is /dev/null and the child can't wait on a terminal.
  child_result sql(const std::string& arguments, const std::string& input = "") const {
    std::string feed = input.empty() ? " </dev/null" : " <" + shell_quoted((dir / "input.sql").string());
    if (!input.empty()) write_text(dir / "input.sql", input);
    return run_child(shell_quoted(DBTOOL) + " sql " + shell_quoted((dir / "shop.db").string()) + " " + arguments + feed,
                     dir.path());
  }
};

TEST(dbtool_sql, a_join_through_a_link_in_each_format) {
  shop s;
  // CSV ends its lines with CR LF and doubles inner quotes, while JSON and the table end theirs
  // with a bare LF. The table measures characters, not bytes: the Zürich text is 14 bytes of UTF-8
  // but gets 13 dashes.
  struct expected {
    std::string format, out;
  } cases[] = {
      {"", "CUSTNO,CITY,qty\r\nC1,\"Zürich, \"\"old\"\"\",5\r\nC2,Oslo,7\r\n"},
      {"--format json ",
       "{\"columns\": [\"CUSTNO\", \"CITY\", \"qty\"],\n \"rows\": [\n  [\"C1\", \"Zürich, \\\"old\\\"\", 5],\n"
       "  [\"C2\", \"Oslo\", 7]\n ]}\n"},
      {"--format table ",
       "CUSTNO  CITY           qty\n------  -------------  ---\nC1      Zürich, \"old\"    5\nC2      Oslo             7\n"},
  };
  for (const expected& e : cases) {
    child_result r = s.sql(e.format + shell_quoted(join));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, e.out) << e.format;
  }
  // Texts through the code page asked for; values of every kind.
  child_result latin = s.sql("--encoding latin1 " + shell_quoted("SELECT CITY FROM CUST WHERE CUSTNO = 'C1'"));
  // In latin1 the byte 0x81 is the control character U+0081, not ü, and it is still written as
  // UTF-8.
  EXPECT_EQ(latin.out, "CITY\r\n\"Z\u0081rich, \"\"old\"\"\"\r\n");
  // C++ turns the \t into a real tab before SQLite sees it, so the \t expected back is JSON's own
  // escape. A blob comes out as a string of lower-case hex digits.
  child_result kinds = s.sql("--format json " + shell_quoted("SELECT 1.5 AS r, NULL AS n, x'00ff' AS b, 'a\tb' AS t"));
  EXPECT_EQ(kinds.out, "{\"columns\": [\"r\", \"n\", \"b\", \"t\"],\n \"rows\": [\n  [1.5, null, \"00ff\", \"a\\tb\"]\n ]}\n");
}

TEST(dbtool_sql, statements_from_standard_input_and_other_files_attached) {
  shop s;
  // This file has a CUST too, with other columns, so the test shows that the plain name means the
  // shop's table and b.CUST the attached one.
  build_db(s.dir / "other.db", R"({"record_types": [{"name": "CUST", "records": [{"fields": {"N": 7}}]}],
    "fields": [{"name": "N", "record_type": 1, "type": 1}]})");
  child_result r = s.sql("--attach " + shell_quoted("b=" + (s.dir / "other.db").string()),
                         "-- two statements, each with its own header\n"
                         "SELECT count(*) AS n FROM CUST;\nSELECT N FROM b.CUST;\nCREATE TEMP TABLE t(x);\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "n\r\n2\r\nN\r\n7\r\n");
  // A query that finds nothing still names its columns.
  EXPECT_EQ(s.sql(shell_quoted("SELECT CUSTNO FROM CUST WHERE 0")).out, "CUSTNO\r\n");
}

// One line with SQLite's message, status 1; rows before the error stay written.
TEST(dbtool_sql, errors_are_one_line_and_status_1) {
  // Standard error is compared whole, so a second line or a missing newline fails the test too.
  shop s;
  struct refusal {
    std::string arguments, err;
  } cases[] = {
      {shell_quoted("SELECT nope FROM CUST"), "dbtool: no such column: nope\n"},
      {shell_quoted("DELETE FROM CUST"), "dbtool: CUST: the table is read-only (" + (s.dir / "shop.db").string() +
                                              " is read through it, never written)\n"},
      {shell_quoted("SELECT 1; SELECT * FROM none"), "dbtool: no such table: none\n"},
      {"--attach " + shell_quoted("b=" + (s.dir / "gone.db").string()) + " 'SELECT 1'",
       "dbtool: cannot read " + (s.dir / "gone.db").string() + ": No such file or directory\n"},
  };
  for (const refusal& c : cases) {
    child_result r = s.sql(c.arguments);
    EXPECT_EQ(r.status, 1) << c.arguments;
    EXPECT_EQ(r.err, c.err);
  }
  // The first 1 is the header, as SQLite names an unaliased column after its expression; the
  // second is the value.
  EXPECT_EQ(s.sql(shell_quoted("SELECT 1; SELECT * FROM none")).out, "1\r\n1\r\n");
  // An --attach value without "=" is a usage error, told apart from a failing statement by status
  // 2.
  child_result usage = s.sql("--attach nameless 'SELECT 1'");
  EXPECT_EQ(usage.status, 2);
}

}  // namespace
