// zet's Compile with the real compiler on the demo's fields.zet: the clean
// sample gives 1601, the sample with its mistake uncommented 1600 with the
// errors in zet.err.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "zet_fixture.h"

namespace kesta_test {
namespace {

const fs::path sample = KESTA_SOURCE_DIR "/examples/demo/fields.zet";

TEST_F(zet_test, compile_with_the_real_compiler) {
  if (!fs::exists(sample)) GTEST_SKIP() << "no demo source";
  fs::copy_file(sample, db() / "fields.zet");
  fs::permissions(db() / "fields.zet", fs::perms::owner_write, fs::perm_options::add);
  link_program(bin(), ZETC_PROGRAM, "zetc");

  zet_result result = run({}, "c\rk" + BACK);
  EXPECT_NE(result.screen.find(message(1601)), std::string::npos) << result.screen;
  EXPECT_TRUE(fs::exists(db() / "file.db"));

  // The sample's deliberate mistake, taken out of its comment.
  std::string source = read_text(db() / "fields.zet");
  const std::string mistake = "  # field STOCK ";
  std::size_t at = source.find(mistake);
  ASSERT_NE(at, std::string::npos) << "the sample has no commented-out mistake";
  source.erase(at + 2, 2);
  write_text(db() / "fields.zet", source);
  result = run({}, "c\rkn\rn\r" + BACK);
  EXPECT_NE(result.screen.find(message(1600) + question(ASK_ERRORS, 'n')), std::string::npos)
      << result.screen;
  EXPECT_NE(read_text(db() / "zet.err"), "");
}

// ATLOOK's answer (type code and declared length) for one field.
std::string atlook_answer(const fs::path& dir, const std::string& type, const std::string& field) {
  std::string request(54, '\0');
  request.replace(0, type.size(), type);
  request.replace(9, field.size(), field);
  write_text(dir / "requests", request);
  child_result r = run_child("cd " + shell_quoted(dir.string()) + " && DBPATH=" + shell_quoted(dir.string()) +
                                 " " + shell_quoted(ATLOOK_PROGRAM) + " requests answers",
                             dir);
  std::string answer = read_text(dir / "answers");
  if (r.status != 0 || answer.size() != 4) return "ATLOOK status " + std::to_string(r.status);
  std::int16_t code, length;
  std::memcpy(&code, answer.data(), 2);
  std::memcpy(&length, answer.data() + 2, 2);
  return std::to_string(code) + " " + std::to_string(length);
}

// The loop a user goes through: a mistake in fields.zet, Compile, the
// errors with line and column in the editor, the source fixed in the
// editor, Compile again, and ATLOOK answers for the new field.
TEST_F(zet_test, edit_compile_fix_and_look_up) {
  if (!fs::exists(sample)) GTEST_SKIP() << "no demo source";
  std::string demo = read_text(sample);
  const std::string mistake = "  # field STOCK    number     \"Stock again\"";
  std::size_t at = demo.find(mistake);
  ASSERT_NE(at, std::string::npos);
  demo.replace(at, mistake.size(), "  " + mistake.substr(4));   // uncommented
  write_text(db() / "fields.zet", demo);
  // The editor keeps what it was shown of zet.err, and in fields.zet puts
  // a new field where the mistake was.
  write_script(bin() / "editor", "case \"$1\" in\n"
                                 "  *zet.err) cp \"$1\" " + shell_quoted((folder.path() / "seen.err").string()) + ";;\n"
                                 "  *fields.zet) sed -i 's/^  field STOCK    number.*/  field NOTE text 10 \"Note\"/' \"$1\";;\n"
                                 "esac\n");
  link_program(bin(), ZETC_PROGRAM, "zetc");
  for (const char* tool : {"cp", "sed"}) link_host_tool(bin(), tool);
  EXPECT_EQ(atlook_answer(db(), "ITEM", "NOTE").rfind("ATLOOK status", 0), 0u);

  zet_result result = run({}, "c\rky\ry\rc\rk" + BACK);
  std::size_t errors = result.screen.find(message(1600));
  EXPECT_NE(errors, std::string::npos) << result.screen;
  EXPECT_NE(result.screen.find(message(1601), errors), std::string::npos) << result.screen;
  std::string source = (db() / "fields.zet").string();
  EXPECT_EQ(read_text(folder.path() / "seen.err"),
            source + ":40:9: error: field \"STOCK\" is already in record \"ITEM\"\n"
                     "  field STOCK    number     \"Stock again\"\n"
                     "        ^~~~~\n" +
                source + ":36:9: note: first defined here\n"
                         "  field STOCK    integer    \"In stock\"\n"
                         "        ^~~~~\n" +
                source + ":40:18: error: unknown type \"number\"; the types are integer, long, date, money, text, "
                         "decimal, time, real, hidden and code\n"
                         "  field STOCK    number     \"Stock again\"\n"
                         "                 ^~~~~~\n");
  EXPECT_EQ(read_text(db() / "zet.err"), "");
  EXPECT_EQ(atlook_answer(db(), "ITEM", "NOTE"), "5 10");
  EXPECT_EQ(atlook_answer(db(), "ITEM", "WEIGHT"), "8 8");
}

}  // namespace
}  // namespace kesta_test
