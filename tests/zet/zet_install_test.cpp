// zet as cmake --install leaves it, started from a fresh login shell that
// knows nothing of KESTA, for every terminal type of the capability file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_run.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {
namespace {

namespace fs = std::filesystem;

// The status of cmake --install of the build into `prefix`.
int install_into(const temp_dir& prefix) {
  return std::system(("cmake --install " + shell_quoted(KESTA_BINARY_DIR) + " --prefix " +
                      shell_quoted(prefix.path().string()) + " >/dev/null")
                         .c_str());
}

// The first name of every entry of the capability file.
std::vector<std::string> terminal_types(const fs::path& file) {
  std::vector<std::string> types;
  for (const std::string& line : read_lines(file)) {
    if (line.empty() || line[0] == '#' || line[0] == ' ' || line[0] == '\t') continue;
    types.push_back(line.substr(0, line.find('|')));
  }
  return types;
}

TEST(zet_install, a_login_shell_needs_no_setting) {
  temp_dir prefix("kesta_install");
  temp_dir home("kesta_home");
  ASSERT_EQ(install_into(prefix), 0);
  fs::path zet = prefix.path() / "bin" / "zet";
  ASSERT_TRUE(fs::exists(zet));
  std::vector<std::string> types = terminal_types(prefix.path() / "share" / "kesta" / "TERMCAP");
  ASSERT_GE(types.size(), 10u);
  fs::create_directories(home.path() / "db");
  write_text(home.path() / "keys", "\rk\x15");
  for (const std::string& type : types) {
    SCOPED_TRACE(type);
    // The menu with one message from the installed catalogue, then the
    // header, whose titles come from the kesta.db copied into the new
    // database directory.
    std::string command = "env -i HOME=" + shell_quoted(home.path().string()) + " TERM=" +
                          shell_quoted(type) + " PATH=/usr/bin:/bin bash --login -c " +
                          shell_quoted("cd ~ && DBPATH=~/db " + zet.string() + " < keys && DBPATH=~/db " +
                                       zet.string() + " zet");
    child_result result = run_child(command, home.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Type E, C or P and press Enter: edit, compile or print fields.zet."),
              std::string::npos);
    EXPECT_NE(result.out.find("ZET Field Source Menu"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_TRUE(fs::exists(home.path() / "db" / "kesta.db"));

  // Compile finds the compiler installed beside zet, with nothing of the
  // installation on PATH, and the database is written.
  ASSERT_TRUE(fs::exists(prefix.path() / "bin" / "zetc"));
  fs::copy_file(fs::path(KESTA_SOURCE_DIR) / "examples/demo/fields.zet", home.path() / "db" / "fields.zet");
  fs::permissions(home.path() / "db" / "fields.zet", fs::perms::owner_write, fs::perm_options::add);
  write_text(home.path() / "keys", "c\rk\x15");
  child_result result = run_child("env -i HOME=" + shell_quoted(home.path().string()) +
                                      " TERM=vt100 PATH=/usr/bin:/bin bash --login -c " +
                                      shell_quoted("cd ~ && DBPATH=~/db " + zet.string() + " < keys"),
                                  home.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("fields.zet compiled without errors."), std::string::npos) << result.out;
  EXPECT_TRUE(fs::exists(home.path() / "db" / "file.db"));
}

// With EDIT and SPOOLER unset, the installed zet takes the editor and the
// print command the machine names, as other programs of a Linux machine do;
// with neither, Edit and Print say what to set.
TEST(zet_install, the_launcher_finds_an_editor_and_a_print_command) {
  temp_dir prefix("kesta_install");
  temp_dir home("kesta_home");
  ASSERT_EQ(install_into(prefix), 0);
  const fs::path zet = prefix.path() / "bin" / "zet";
  fs::create_directories(home.path() / "db");
  write_text(home.path() / "db" / "fields.zet", "record A\nend\n");
  const fs::path calls = home.path() / "calls";
  struct row {
    const char* why;
    std::string settings;                // before the launcher on its command line
    std::vector<const char*> programs;   // on PATH, each noting its name and arguments
    const char* keys;
    std::string called;                  // what was run; empty: nothing
    std::string shown;                   // what the screen shows
  };
  const row rows[] = {
      {"EDIT first", "EDIT=ed2 VISUAL=vis", {"ed2", "vis", "vi"}, "e\r", "ed2 ./fields.zet", ""},
      {"VISUAL before EDITOR", "VISUAL=vis EDITOR=ed2", {"ed2", "vis", "vi"}, "e\r", "vis ./fields.zet", ""},
      {"EDITOR", "EDITOR=ed2", {"ed2", "vi"}, "e\r", "ed2 ./fields.zet", ""},
      {"an empty VISUAL counts as unset", "VISUAL= EDITOR=ed2", {"ed2", "vi"}, "e\r", "ed2 ./fields.zet", ""},
      {"sensible-editor before vi", "", {"sensible-editor", "vi"}, "e\r", "sensible-editor ./fields.zet", ""},
      {"vi", "", {"vi"}, "e\r", "vi ./fields.zet", ""},
      {"no editor at all", "", {}, "e\rk", "", "The editor did not start: set EDIT"},
      {"lp when SPOOLER is unset", "", {"lp"}, "p\rk", "lp fields.zet", "The print command has ended"},
      {"SPOOLER first", "SPOOLER=spool2", {"lp", "spool2"}, "p\rk", "spool2 fields.zet", ""},
      {"no print command", "", {}, "p\rk", "", "No print command is set: set SPOOLER to one (export SPOOLER=lp)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // Only the launcher's own tools of the machine, and the row's programs.
    temp_dir bin("kesta_bin");
    for (const char* tool : {"dirname", "readlink"})
      fs::create_symlink(fs::path("/usr/bin") / tool, bin.path() / tool);
    for (const char* program : r.programs)
      write_script(bin.path() / program,
                   std::string("echo \"") + program + " $*\" >> " + shell_quoted(calls.string()) + "\n");
    fs::remove(calls);
    write_text(home.path() / "keys", std::string(r.keys) + "\x15");
    child_result result = run_child("cd " + shell_quoted((home.path() / "db").string()) + " && env -i HOME=" +
                                        shell_quoted(home.path().string()) + " TERM=xterm PATH=" +
                                        shell_quoted(bin.path().string()) + " DBPATH=. " + r.settings + " " +
                                        shell_quoted(zet.string()) + " < ../keys",
                                    home.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fs::exists(calls) ? read_text(calls) : "", r.called.empty() ? "" : r.called + "\n");
    EXPECT_NE(result.out.find(r.shown), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace kesta_test
