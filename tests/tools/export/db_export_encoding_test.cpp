// The export's texts through the code page: DOS screen symbols when asked,
// and a code page that cannot hold what the file holds refused, not written
// over with U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "support/db_fixture.h"

namespace kesta_test {
namespace {

// One text of control bytes and a cp437 letter (0x82, e acute), and one of
// ASCII alone.
const char* const glyph_source = R"({"record_types": [{"name": "T", "records": [
    {"fields": {"S": "\u0001\u0003\u007f\n\u0082"}}, {"fields": {"S": "plain"}}]}],
  "fields": [{"name": "S", "record_type": "T", "type": 5, "length": 12}]})";

TEST(dbtool_export_encoding, dos_glyphs_undefined_bytes_and_empty_names) {
  temp_dir dir;
  build_db(dir / "g.db", glyph_source);
  const std::string dbtool = std::string(DBTOOL) + " export --type T g.db ";
  const std::string refused = "dbtool: g.db: 1 byte that ascii does not define, the first in record 1 of T, field S; "
                              "name the code page its texts were written in with --encoding, or write U+FFFD for "
                              "them with --replace-undefined\n";
  const struct {
    const char* why;
    std::string args;
    int status;
    std::string out;   // what standard output holds ("*": not looked at)
    std::string err;   // what standard error starts with
  } rows[] = {
      {"control bytes stay control bytes by default", "", 0,
       "record_number,S\r\n1,\"\x01\x03\x7f\n\u00e9\"\r\n2,plain\r\n", ""},
      {"the screen's symbols, no quoting for a symbol that was a line end", "--dos-glyphs", 0,
       "record_number,S\r\n1,\u263a\u2665\u2302\u25d9\u00e9\r\n2,plain\r\n", ""},
      {"JSON escapes control characters (DEL is none)", "--format json", 0,
       std::string(R"("\u0001\u0003)") + "\x7f" + R"(\n)" + "\u00e9\"", ""},
      {"JSON writes the symbols as they are", "--format json --dos-glyphs", 0,
       "\"\u263a\u2665\u2302\u25d9\u00e9\"", ""},
      {"a byte ASCII does not define", "--encoding ascii", 1, "*", refused},
      {"... and the locale's name for it", "--encoding ANSI_X3.4-1968", 1, "*",
       "dbtool: g.db: 1 byte that ANSI_X3.4-1968 does not define, the first in record 1 of T, field S; name the "
       "code page its texts were written in with --encoding, or write U+FFFD for them with --replace-undefined\n"},
      {"replacement asked for", "--encoding ascii --replace-undefined", 0,
       "record_number,S\r\n1,\"\x01\x03\x7f\n\ufffd\"\r\n2,plain\r\n",
       "dbtool: warning: g.db: 1 byte that ascii does not define, the first in record 1 of T, field S, written as "
       "U+FFFD\n"},
      {"an empty name is no code page", "--encoding ''", 2, "", "dbtool: --encoding: : an empty name names no code page\n"},
      {"a SQLite database is not put in place", "--encoding ascii --format sqlite g.sqlite", 1, "", ""},
  };
  for (const auto& r : rows) {
    child_result result = run_child("cd " + shell_quoted(dir.path().string()) + " && " + dbtool + r.args, dir.path());
    EXPECT_EQ(result.status, r.status) << r.why << "\n" << result.err;
    EXPECT_EQ(result.err.substr(0, r.err.size()), r.err) << r.why;
    if (r.args.find("json") != std::string::npos) {
      EXPECT_NE(result.out.find(r.out), std::string::npos) << r.why << "\n" << result.out;   // the row's text
    } else if (r.out != "*") {
      EXPECT_EQ(result.out, r.out) << r.why;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "g.sqlite"));
}

}  // namespace
}  // namespace kesta_test
