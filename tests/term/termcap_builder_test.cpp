// The builder of the capability file: names under which start-up finds an
// entry, and entries cut down to the capabilities in use when too long.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/child_run.h"
#include "term/cap_database.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

// Runs the builder program on a hand-written printed entry and reads the result back through the
// same lookups the terminal layer uses. build has to come before load, because it sets the output
// path that load exports as TERMCAP, and string_of answers for the entry loaded last. One case
// needs nothing cut, one must drop capabilities to fit, and one has to fail. The fixture supplies
// the temporary folder, the environment and the captured error output.
class termcap_builder_test : public terminal_test {
 protected:
  // Runs the builder on one printed entry; its exit status.
  int build(const std::string& type, const std::string& printed) {
    std::string source = dir.write("printed", printed);
    output = (dir.path() / "TERMCAP").string();
    return run_child(std::string(TERMCAP_BUILDER) + " " + shell_quoted(output) + " " +
                         shell_quoted(type) + " " + shell_quoted(source),
                     dir.path())
        .status;
  }
  int load(const char* type) {
    env.set("TERMCAP", output);
    // The hop count is a global that outlives a load, so it goes back to zero to give each load
    // the same start.
    kesta::tc_hops = 0;
    return kesta::cap_load(entry, type);
  }
  std::string string_of(const char* name) {
    char area[kesta::CAP_ENTRY_SIZE];
    char* at = area;
    const char* s = kesta::cap_str(name, &at);
    // A null result becomes visible text, since a std::string must not be made from a null
    // pointer.
    return s ? s : "(absent)";
  }

  std::string output;
  char entry[kesta::CAP_ENTRY_SIZE] = {};
};

const std::string printed_head =
    "#\tReconstructed from a test\n"
    "longtypename|a long type:\\\n"
    "\t:am:co#80:li#24:\\\n"
    "\t:cm=\\E[%i%d;%dH:cl=\\E[H\\E[2J:ce=\\E[K:so=\\E[7m:se=\\E[27m:up=\\E[A:\\\n";

TEST_F(termcap_builder_test, entry_is_found_under_its_name_and_the_cut_name) {
  ASSERT_EQ(build("longtypename", printed_head + "\t:kb=\\177:\n"), 0);
  // The 12-letter name is also tried cut to 9 letters. The name dosan is not in the printed entry,
  // yet the built file must answer to it.
  for (const char* type : {"longtypename", "longtypen", "dosan"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(load(type), 1);
  }
  ASSERT_EQ(load("longtypen"), 1);
  EXPECT_EQ(string_of("se"), "\033[27m");
  EXPECT_EQ(string_of("kb"), "\177");  // kept while the entry fits
  EXPECT_EQ(errors.take(), "");
}

TEST_F(termcap_builder_test, too_long_entry_keeps_the_capabilities_in_use) {
  std::string unused;
  // Sixty lines of about 20 characters add over 1200 characters, under the ten names K0 to K9 used
  // in turn.
  for (int i = 0; i < 60; ++i) unused += "\t:K" + std::to_string(i % 10) + "=\\E[" + std::to_string(i) + "~~~~~~~~:\\\n";
  ASSERT_EQ(build("longtypename", printed_head + unused + "\t:Ub=^A:pc=\\200:\n"), 0);
  ASSERT_EQ(load("longtypename"), 1);
  EXPECT_EQ(errors.take(), "");
  EXPECT_LE(std::strlen(entry), static_cast<std::size_t>(kesta::CAP_ENTRY_MAX));
  EXPECT_EQ(string_of("cm"), "\033[%i%d;%dH");
  EXPECT_EQ(string_of("up"), "\033[A");
  EXPECT_EQ(string_of("Ub"), "\001");
  EXPECT_EQ(string_of("pc"), "\200");
  EXPECT_EQ(kesta::cap_num("li"), 24);
  EXPECT_EQ(kesta::cap_flag("am"), 0);  // not read by the system: dropped
  EXPECT_EQ(string_of("K1"), "(absent)");
}

TEST_F(termcap_builder_test, entry_that_cannot_fit_fails_the_build) {
  // The length sits in cm, which has to be kept, so dropping other capabilities cannot make this
  // entry fit.
  std::string huge = "\t:cm=" + std::string(1100, 'x') + ":\n";
  EXPECT_NE(build("longtypename", printed_head + huge), 0);
  EXPECT_NE(build("other", "other|x:\n"), 0);  // nothing but names
}

}  // namespace
}  // namespace kesta_test
