// The demo set-up: a copy of the sample folder made into a database
// directory, the user database compiled by the compiler it is given, edits
// kept on a second run, and a missing compiler said plainly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_run.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {
namespace {

namespace fs = std::filesystem;

class demo_setup_test : public testing::Test {
 protected:
  demo_setup_test() {
    // The set-up script beside a sample of its own, so the test does not
    // depend on the committed sample's contents.
    fs::create_directories(sample());
    fs::copy_file(KESTA_SOURCE_DIR "/examples/demo/setup.sh", sample() / "setup.sh");
    make_executable(sample() / "setup.sh");
    write_text(sample() / "fields.zet", "sample source\n");
    fs::create_directories(data());
    write_text(data() / "kesta.db", "dictionary bytes");
    // The compiler writes file.db beside the source and records its call.
    write_script(folder.path() / "zetc",
                 "{ pwd; echo \"$@\"; } >> " + shell_quoted((folder.path() / "zetc.calls").string()) +
                     "\necho compiled > file.db\nexit ${zetc_status:-0}\n");
  }

  fs::path sample() const { return folder.path() / "sample"; }
  fs::path data() const { return folder.path() / "data"; }
  fs::path demo() const { return folder.path() / "build" / "demo"; }

  child_result setup(const std::string& compiler, const std::string& status = "0") {
    return run_child("zetc_status=" + status + " " + shell_quoted((sample() / "setup.sh").string()) +
                         " " + shell_quoted(demo().string()) + " " + shell_quoted(data().string()) +
                         " " + shell_quoted(compiler),
                     folder.path());
  }

  temp_dir folder{"kesta_demo"};
};

TEST_F(demo_setup_test, a_fresh_demo_is_compiled) {
  child_result result = setup((folder.path() / "zetc").string());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_text(demo() / "fields.zet"), "sample source\n");
  EXPECT_EQ(read_text(demo() / "kesta.db"), "dictionary bytes");
  EXPECT_TRUE(fs::exists(demo() / "errlog"));
  EXPECT_EQ(fs::file_size(demo() / "errlog"), 0u);
  EXPECT_EQ(read_lines(folder.path() / "zetc.calls"),
            (std::vector<std::string>{demo().string(), "fields.zet zet.err"}));
  EXPECT_NE(result.out.find("zetc compiled fields.zet into file.db"), std::string::npos) << result.out;
  EXPECT_EQ(read_text(sample() / "fields.zet"), "sample source\n") << "the sample is never changed";
}

TEST_F(demo_setup_test, compile_errors_are_reported) {
  child_result result = setup((folder.path() / "zetc").string(), "1");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("zetc found errors in fields.zet"), std::string::npos) << result.out;
}

TEST_F(demo_setup_test, without_a_compiler_it_says_so) {
  child_result result = setup("");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("The compiler zetc is not built"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(demo() / "file.db"));
  EXPECT_TRUE(fs::exists(demo() / "kesta.db"));
}

TEST_F(demo_setup_test, a_second_run_keeps_the_users_edits) {
  setup((folder.path() / "zetc").string());
  write_text(demo() / "fields.zet", "edited\n");
  child_result result = setup((folder.path() / "zetc").string());
  EXPECT_EQ(read_text(demo() / "fields.zet"), "edited\n");
  EXPECT_NE(result.out.find("kept"), std::string::npos) << result.out;
  EXPECT_EQ(read_lines(folder.path() / "zetc.calls").size(), 2u) << "file.db was there: no new compile";
}

// The first command's set-up step takes the folders it is given from where it
// was started, not from the checkout it changes into.
TEST(first_command, folders_are_taken_from_where_it_was_started) {
  temp_dir folder("kesta_run");
  child_result result =
      run_child("cd " + shell_quoted(folder.path().string()) + " && " +
                    shell_quoted(KESTA_SOURCE_DIR "/run") + " --no-build --build " +
                    shell_quoted(KESTA_BINARY_DIR) + " --demo relative/demo --setup-only",
                folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(folder.path() / "relative" / "demo" / "fields.zet")) << result.out;
  EXPECT_FALSE(fs::exists(fs::path(KESTA_SOURCE_DIR) / "relative"));

  write_text(folder.path() / "plain", "a file, no folder");
  result = run_child(shell_quoted(KESTA_SOURCE_DIR "/run") + " --no-build --build " +
                         shell_quoted(KESTA_BINARY_DIR) + " --demo " +
                         shell_quoted((folder.path() / "plain" / "demo").string()) + " --setup-only",
                     folder.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot be written: name another with --demo DIR"), std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace kesta_test
