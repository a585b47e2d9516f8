// Temporary folders, small child programs and the environment they read, for
// the command runner and spooler tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host_paths.h"
#include "support/child_run.h"
#include "support/drive_places.h"
#include "support/file_contents.h"
#include "support/scratch_drives.h"

namespace kesta_test {

namespace fs = std::filesystem;

// A folder holding `bin` (for PATH), a working folder for drive C and two
// more drives D and E. COMSPEC is a recorder that writes its directory and
// arguments to shell.out and exits with 7; "prog" in bin is the argument
// dumper, writing to prog.out.
class child_test : public scratch_drive_test {
 protected:
  void SetUp() override {
    make_scratch("kesta_cmd", {"bin", "work/DB", "d/DB", "d/OTHER/DB"});
    fs::copy_file(ARGV_DUMP, root_ / "bin" / "prog");
    make_executable(root_ / "bin" / "prog");
    write_script(root_ / "recorder",
                 "pwd -P > \"$SHELL_OUT\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> "
                 "\"$SHELL_OUT\"\nexit 7\n");

    env_.set("PATH", (root_ / "bin").string());
    env_.set("COMSPEC", (root_ / "recorder").string());
    env_.set("SHELL_OUT", shell_out().string());
    env_.set("ARGV_DUMP_OUT", prog_out().string());
    env_.unset("ARGV_DUMP_STATUS");
    env_.unset("SPOOLER");
    env_.unset("SPOOLDEV");
    ASSERT_EQ(kesta::host_change_dir((root_ / "work").c_str()), 0);
  }

  fs::path shell_out() const { return root_ / "shell.out"; }
  fs::path prog_out() const { return root_ / "prog.out"; }

  // Forgets what earlier children wrote.
  void clear_outputs() {
    fs::remove(shell_out());
    fs::remove(prog_out());
  }

};

}  // namespace kesta_test
