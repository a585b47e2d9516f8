// The capability file generated for real terminals: every entry loads
// within the limits and has what the screen needs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "term/cap_output.h"
#include "term/screen.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

// Tests the capability file made during the build in two ways: directly, by pointing TERMCAP at
// it, and through start-up, by setting KESTA to its folder and TERM to a type. The direct tests
// look at the loaded text and its capabilities, the others at the table start-up fills and the
// bytes that reach the screen. Terminal state and the hop count are global, so the loops reset
// them before each type.
const std::string generated_dir = KESTA_BINARY_DIR "/data";
const std::string generated_file = generated_dir + "/TERMCAP";

const char* const GENERATED_TYPES[] = {
    "xterm", "xterm-256color", "screen", "screen-256color", "tmux", "tmux-256color",
    "linux", "vt100",          "vt220",  "rxvt",            "ansi", "dosan"};

using termcap_file_test = terminal_test;

TEST_F(termcap_file_test, every_entry_loads_within_the_limits) {
  env.set("TERMCAP", generated_file);
  for (const char* type : GENERATED_TYPES) {
    SCOPED_TRACE(type);
    kesta::tc_hops = 0;
    char entry[kesta::CAP_ENTRY_SIZE];
    ASSERT_EQ(kesta::cap_load(entry, type), 1);
    EXPECT_LE(std::strlen(entry), static_cast<std::size_t>(kesta::CAP_ENTRY_MAX));
    EXPECT_EQ(errors.take(), "");  // not cut, not bad
    for (const char* name : {"cm", "cl", "ce", "so", "se"}) {
      SCOPED_TRACE(name);
      char area[kesta::CAP_ENTRY_SIZE];
      char* at = area;
      const char* found = kesta::cap_str(name, &at);
      ASSERT_NE(found, nullptr);
      EXPECT_GT(std::strlen(found), 0u);
      if (std::strcmp(name, "cm") == 0) {
        // Column 1 and row 23 are filled in to show that cm is a usable movement string and not
        // merely present.
        EXPECT_STRNE(kesta::tgoto(found, 1, 23), kesta::TGOTO_BAD);
      }
    }
  }
}

TEST_F(termcap_file_test, the_console_entry_is_the_built_in_one) {
  env.set("TERMCAP", generated_file);
  char entry[kesta::CAP_ENTRY_SIZE];
  ASSERT_EQ(kesta::cap_load(entry, "dosan"), 1);
  // The built-in entry is held in two parts, so the loaded text must equal both joined, character
  // for character.
  EXPECT_EQ(std::string(entry),
            std::string(kesta::CAP_BUILTIN_CONTROLS) + kesta::CAP_BUILTIN_GRAPHICS);
}

TEST_F(termcap_file_test, start_up_finds_each_type_named_by_term_under_kesta) {
  env.set("KESTA", generated_dir);
  for (const char* type : GENERATED_TYPES) {
    SCOPED_TRACE(type);
    kesta::term_reset();
    kesta::tc_hops = 0;
    env.set("TERM", type);
    char cut[kesta::TERM_TYPE_SIZE];
    // The lookup uses the type as start-up shortens it to TERM_TYPE_SIZE, so the file must answer
    // to shortened names as well.
    kesta::term_type(cut);
    char entry[kesta::CAP_ENTRY_SIZE];
    ASSERT_EQ(kesta::cap_load(entry, cut), 1) << "TERM cut to " << cut;
    kesta::term_start();
    for (int index : {kesta::CAP_CM, kesta::CAP_CL, kesta::CAP_CE, kesta::CAP_SO, kesta::CAP_SE})
      EXPECT_EQ(kesta::cap_table[index].present, 1) << kesta::cap_table[index].name;
    kesta::cursor_move(1, 23);
    // cursor_move counts from 0 and the terminal from 1, so column 1, row 23 is sent as 24;2H. A
    // search is enough here, because start-up may have written something before it.
    EXPECT_NE(screen.take().find("24;2H"), std::string::npos);
  }
}

TEST_F(termcap_file_test, generated_entries_send_these_bytes) {
  // Long-standing entries of the host's terminal database.
  env.set("KESTA", generated_dir);
  // The vt100 strings end in zero bytes as padding: five after a move, three after clearing a
  // line, two after standout. They are built by count because a C string would end at the first
  // one.
  const std::string nul5(5, '\0');
  struct row {
    const char* type;
    std::string move, clear_line, standout;
  };
  const row rows[] = {
      {"xterm", esc("[24;2H"), esc("[K"), esc("[7m")},
      {"vt100", esc("[24;2H") + nul5, esc("[K") + std::string(3, '\0'),
       esc("[7m") + std::string(2, '\0')},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    kesta::term_reset();
    env.set("TERM", r.type);
    kesta::cursor_move(1, 23);
    EXPECT_EQ(screen.take(), r.move);
    kesta::clear_eol();
    EXPECT_EQ(screen.take(), r.clear_line);
    kesta::term_put(kesta::CAP_SO);
    EXPECT_EQ(screen.take(), r.standout);
  }
}

}  // namespace
}  // namespace kesta_test
