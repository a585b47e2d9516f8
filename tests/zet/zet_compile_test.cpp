// zet's Compile with the real compiler on the demo's fields.zet: the clean
// sample gives 1601, the sample with its mistake uncommented 1600 with the
// errors in zet.err.
#include <gtest/gtest.h>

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
  env["PATH"] = fs::path(ZETC_PROGRAM).parent_path().string() + ":/usr/bin:/bin";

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

}  // namespace
}  // namespace kesta_test
