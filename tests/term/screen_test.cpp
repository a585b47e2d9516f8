// Terminal start-up and the screen operations, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "term/cap_output.h"
#include "term/screen.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

using namespace kesta;

using screen_test = terminal_test;

// Compares the state after terminal start-up, and the exact bytes each screen operation sends,
// with what the capability entry calls for. Most tests load a small entry through start_with,
// which also discards start-up output, then call operations and take the captured bytes. Tables of
// operations go through expect_bytes, whose rows run in order on one shared terminal state.
// Start-up happens once until term_reset, so a test that needs another entry after a start must
// reset first. Failures that end the program run in a child process.
struct operation_case {
  const char* what;
  std::function<void()> run;
  std::string bytes;
};

// Taking the output after each row keeps a wrong row from spilling its bytes into the next one.
void expect_bytes(captured_stream& screen, const std::vector<operation_case>& cases) {
  for (const operation_case& c : cases) {
    SCOPED_TRACE(c.what);
    c.run();
    EXPECT_EQ(screen.take(), c.bytes);
  }
}

TEST_F(screen_test, built_in_entry_sizes_and_absent_capabilities) {
  term_start();
  EXPECT_EQ(screen.take(), "");  // start-up sends nothing
  EXPECT_STREQ(term_name, "dosan");
  EXPECT_EQ(screen_lines, 24);
  EXPECT_EQ(screen_columns, 80);
  EXPECT_EQ(standout_glitch, 0);
  for (int index : {CAP_CD, CAP_CF, CAP_WS, CAP_WE, CAP_PS, CAP_PE, CAP_KS, CAP_KE, CAP_NM,
                    CAP_RE, CAP_IS, CAP_XS}) {
    SCOPED_TRACE(cap_table[index].name);
    EXPECT_EQ(cap_table[index].present, 0);
  }
  for (int index : {CAP_CL, CAP_CM, CAP_CE, CAP_SO, CAP_SE, CAP_US, CAP_UE}) {
    SCOPED_TRACE(cap_table[index].name);
    EXPECT_EQ(cap_table[index].present, 1);
  }
  EXPECT_STREQ(cap_table[CAP_SO].string, "\033[7m");
  EXPECT_STREQ(up_string, "\033[A");
  // Without bc the field input steps left with a plain backspace.
  EXPECT_EQ(bc_string, nullptr);
  EXPECT_EQ(pad_char, '\0');
  EXPECT_EQ(line_speed, 13);
  EXPECT_EQ(erase_key, 8);
  // The length is given explicitly, so the comparison covers exactly the EDIT_KEY_COUNT keys, in
  // the order Uf Ub Es Ec Ex Ui.
  EXPECT_EQ(std::string(edit_keys, EDIT_KEY_COUNT), std::string("\r\025\005\032\030\t"));
}

TEST_F(screen_test, built_in_entry_operations_send_these_bytes) {
  const std::string ce = esc("[K");
  // No term_start is called here: the first row, clear_screen, has to start the layer itself. The
  // term_put rows depend on that, because term_put sends nothing before a start. Rows and columns
  // count from 0 in the calls and from 1 in the bytes, so clear_to_end(10, 20) begins with 21;11.
  // Without cd it clears row by row and leaves the cursor at the start of the row after the first.
  expect_bytes(screen, {
      {"clear whole screen", [] { clear_screen('a'); }, esc("[2J")},
      {"clear whole screen, capital", [] { clear_screen('A'); }, esc("[2J")},
      {"other scope without cf", [] { clear_screen('w'); }, ""},
      {"clear to end of line", [] { clear_eol(); }, ce},
      {"no cd", [] { clear_eos(); }, ""},
      {"no ws", [] { status_mode(1); }, ""},
      {"no we", [] { status_mode(0); }, ""},
      {"no ps", [] { ps_mode(1); }, ""},
      {"no ks", [] { keypad_mode(1); }, ""},
      {"no ke", [] { keypad_mode(0); }, ""},
      {"message line", [] { cursor_move(msg_position.column, msg_position.row); }, esc("[24;2H")},
      {"prompt line", [] { cursor_move(prompt_position.column, prompt_position.row); },
       esc("[23;2H")},
      {"standout on", [] { term_put(CAP_SO); }, esc("[7m")},
      {"standout off", [] { term_put(CAP_SE); }, esc("[0m")},
      {"index past the table", [] { term_put(CAP_TABLE_SIZE); }, ""},
      {"negative index", [] { term_put(-1); }, ""},
      {"clear_to_end line by line",
       [] { clear_to_end(10, 20); },
       esc("[21;11H") + ce + esc("[22;1H") + ce + esc("[23;1H") + ce + esc("[24;1H") + ce +
           esc("[22;1H")},
      {"clear_lines, first after last", [] { clear_lines(5, 3); }, ""},
      {"clear_lines, one row", [] { clear_lines(3, 3); }, esc("[4;1H") + ce},
      {"clear_lines, bottom up", [] { clear_lines(3, 5); },
       esc("[6;1H") + ce + esc("[5;1H") + ce + esc("[4;1H") + ce},
      {"clear_lines to the last row clears to the end",
       [] { clear_lines(20, 23); },
       esc("[21;1H") + ce + esc("[22;1H") + ce + esc("[23;1H") + ce + esc("[24;1H") + ce +
           esc("[22;1H")},
      {"clear_lines of the last row alone", [] { clear_lines(23, 23); }, esc("[24;1H") + ce},
  });
}

TEST_F(screen_test, term_put_before_start_up_sends_nothing) {
  // Unlike clear_screen or clear_eol, term_put does not start the layer on its own.
  term_put(CAP_SO);
  EXPECT_EQ(screen.take(), "");
}

TEST_F(screen_test, entry_with_cd_clears_to_the_end_at_once) {
  // The 30 lines make row 29 the last, so clear_lines(20, 29) can use cd, while clear_lines(20,
  // 21) must go row by row from the bottom. This cm string prints the row first, then the column.
  start_with("t:cm=<%d,%d>:cd=CD:ce=CE:li#30:\n", "t");
  expect_bytes(screen, {
      {"clear_to_end", [] { clear_to_end(3, 4); }, "<4,3>CD"},
      {"clear_lines to the last row", [] { clear_lines(20, 29); }, "<20,0>CD"},
      {"clear_lines above the last row", [] { clear_lines(20, 21); }, "<21,0>CE<20,0>CE"},
      {"status and modes",
       [] {
         status_mode(1);
         status_mode(0);
       },
       ""},
  });
  EXPECT_EQ(screen_lines, 30);
}

TEST_F(screen_test, padding_of_a_generated_style_entry) {
  // The number before a string asks for padding, and pc=P makes the pad characters visible. The 5
  // gives five of them after the move. The star in 2* multiplies by the affected lines, here 1,
  // which gives two.
  start_with("t:cm=5\\E[%i%d;%dH:cl=2*CL:pc=P:\n", "t");
  expect_bytes(screen, {
      {"cursor move pads after the move", [] { cursor_move(0, 0); }, esc("[1;1H") + "PPPPP"},
      {"affected lines are 1", [] { clear_screen('a'); }, "CLPP"},
  });
}

TEST_F(screen_test, nm_takes_the_place_of_ue_se_and_re) {
  // The entry has se and ue, so both send the nm string instead of their own. It has no re, and nm
  // does not make up for that.
  start_with("t:nm=X:se=Y:ue=U:so=S:\n", "t");
  expect_bytes(screen, {
      {"se", [] { term_put(CAP_SE); }, "X"},
      {"ue", [] { term_put(CAP_UE); }, "X"},
      {"re keeps its absent flag", [] { term_put(CAP_RE); }, ""},
      {"so", [] { term_put(CAP_SO); }, "S"},
  });
}

TEST_F(screen_test, nm_without_se_sends_nothing_for_se) {
  start_with("t:nm=X:so=S:\n", "t");
  // nm replaces a string that the entry has, but does not add a missing one.
  term_put(CAP_SE);
  EXPECT_EQ(screen.take(), "");
}

TEST_F(screen_test, numbers_and_cursor_strings) {
  // 40000 does not fit in sixteen signed bits and becomes -25536, so the default of 24 lines
  // applies. Zero columns are kept as given, while the negative wg ends as 0.
  start_with("t:li#40000:co#0:sg#3:ug#2:wg#-1:up=\\E[A\\E[A\\E[A:bc=\\E[D:pc=\\177:xs:\n", "t");
  EXPECT_EQ(screen_lines, 24);  // wrapped negative: the default
  EXPECT_EQ(screen_columns, 0);
  EXPECT_EQ(standout_glitch, 3);
  EXPECT_EQ(ug_glitch, 2);
  EXPECT_EQ(wg_glitch, 0);
  EXPECT_STREQ(up_string, "\033[A\033[A\033[A");  // longer than the classic 8 bytes
  EXPECT_STREQ(bc_string, "\033[D");
  EXPECT_EQ(pad_char, '\177');
  EXPECT_EQ(cap_table[CAP_XS].present, 1);
}

TEST_F(screen_test, strings_past_the_classic_area_are_kept_whole) {
  // The two long strings and S come to 951 bytes. Sending all three shows that a later string has
  // not overwritten or cut an earlier one.
  const std::string cl(500, 'L'), ce(450, 'E');
  start_with("t:cl=" + cl + ":ce=" + ce + ":so=S:\n", "t");
  clear_screen('a');
  clear_eol();
  term_put(CAP_SO);
  EXPECT_EQ(screen.take(), cl + ce + "S");
}

struct edit_key_case {
  const char* why;
  const char* fields;
  std::string keys;  // Uf Ub Es Ec Ex Ui
};

// A configured key that fails a check leaves the default for that key in place and does not
// disturb the other five.
TEST_F(screen_test, edit_keys_are_checked) {
  const std::string defaults = "\r\025\005\032\030\t";
  // Builds the expected keys from the defaults with one position changed.
  auto with = [&](int index, char key) {
    std::string k = defaults;
    k[static_cast<std::size_t>(index)] = key;
    return k;
  };
  // Clashes are looked for among the keys that come earlier in the order. Es=^U is refused because
  // Ub already holds 21. Uf=^U is accepted, and the default Ub then stays 21 as well, so two keys
  // are equal.
  const std::vector<edit_key_case> cases = {
      {"two characters", "Ub=^A^B:", defaults},
      {"backspace", "Ub=^H:", defaults},
      {"escape", "Ub=^[:", defaults},
      {"carriage return", "Ub=^M:", defaults},
      {"newline", "Ub=^J:", defaults},
      {"printable", "Ub=a:", defaults},
      {"empty", "Ub=:", defaults},
      {"cancelled", "Ub@:Ub=^A:", defaults},
      {"same as Uf", "Uf=^K:Ub=^K:", with(EDIT_UF, 11)},
      {"Uf alone", "Uf=^K:", with(EDIT_UF, 11)},
      {"control character", "Ub=^A:", with(EDIT_UB, 1)},
      {"DEL", "Ub=\\177:", with(EDIT_UB, 127)},
      {"taken by an earlier default", "Es=^U:", defaults},
      {"a default is not checked", "Uf=^U:", with(EDIT_UF, 21)},
      {"the last key", "Ui=^B:", with(EDIT_UI, 2)},
  };
  for (const edit_key_case& c : cases) {
    SCOPED_TRACE(c.why);
    // Without the reset, every row after the first would still see the keys of the first entry.
    term_reset();
    start_with(std::string("t:") + c.fields + "\n", "t");
    EXPECT_EQ(std::string(edit_keys, EDIT_KEY_COUNT), c.keys);
  }
}

TEST_F(screen_test, second_start_reads_nothing_again) {
  start_with("t:ce=CE:\n", "t");
  // With the file gone, a second reading would end the program, so reaching the last check shows
  // that none took place.
  std::filesystem::remove(dir.path() / "caps");
  term_start();
  clear_eol();
  EXPECT_EQ(screen.take(), "CE");
}

TEST_F(screen_test, empty_term_with_a_matching_entry_starts_once) {
  // The empty name between the last two bars matches the empty TERM. An empty term_name therefore
  // cannot mean that the layer has not started: clear_eol would then look for the removed file.
  start_with("Li|dosan||:ce=CE:\n", "");
  EXPECT_STREQ(term_name, "");
  std::filesystem::remove(dir.path() / "caps");
  clear_eol();
  EXPECT_EQ(screen.take(), "CE");
}

TEST_F(screen_test, bad_cursor_string_shows_the_tgoto_text) {
  start_with("t:cm=%x:\n", "t");
  cursor_move(1, 1);
  // %x is not a valid cursor code, so the text that tgoto returns for an error goes to the screen
  // in place of a move.
  EXPECT_EQ(screen.take(), "tgoto: Bad cm string.");
}

TEST_F(screen_test, no_cursor_string_moves_nothing) {
  start_with("t:ce=CE:\n", "t");
  cursor_move(1, 1);
  // Rows 22 and 23 are each cleared with CE, and the moves between them send nothing.
  clear_to_end(0, 22);
  EXPECT_EQ(screen.take(), "CECE");
}

// Each failure names the file and the system's reason: one that cannot be
// opened, one that opens but cannot be read (the process's own memory file,
// whose first page is not mapped: EIO), and, with neither KESTA nor an
// installation folder, where the file was looked for.
TEST_F(screen_test, a_capability_file_that_fails_ends_the_program_naming_it) {
  const std::string missing = (dir.path() / "missing").string();
  // says is a regular expression matched against the child's error output, hence the escaped
  // points and brackets.
  const struct {
    const char* termcap;   // nullptr: unset, the file is looked for under KESTA
    std::string says;
  } rows[] = {
      {missing.c_str(), "Unable to open the termcap file " + missing + ": No such file or directory\\.\n"},
      {"/proc/self/mem", "Unable to read the termcap file /proc/self/mem: Input/output error\\.\n"},
      {nullptr,
       "Unable to open the termcap file /TERMCAP \\(KESTA, the installation folder, is not set\\): "
       "No such file or directory\\.\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    // The guard restores the environment after each row. The last row needs that, since TERMCAP
    // must be unset for the search under KESTA.
    environment_guard local;
    local.set("TERM", "vt");
    if (row.termcap != nullptr) local.set("TERMCAP", row.termcap);
    EXPECT_EXIT(
        {
          term_err = nullptr;
          term_start();
        },
        testing::ExitedWithCode(1), row.says);
  }
}

TEST_F(screen_test, unknown_type_ends_the_program_naming_the_cut_type) {
  // Twelve letters are cut to nine, abcdefghi. The file does hold the full name, but the lookup
  // uses the cut one and fails.
  env.set("TERM", "abcdefghijkl");
  env.set("TERMCAP", dir.write("caps", "abcdefghijkl:am:\n"));
  EXPECT_EXIT(
      {
        term_err = nullptr;
        term_start();
      },
      testing::ExitedWithCode(1),
      "The terminal type, abcdefghi, is not in the termcap file .*/caps\\.\n");
}

}  // namespace
}  // namespace kesta_test
