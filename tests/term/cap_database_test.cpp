// Finding, loading and querying capability entries.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/host_chosen_names.h"
#include "platform/host_paths.h"
#include "term/cap_database.h"
#include "term_fixture.h"

namespace kesta_test {
namespace {

using kesta::cap_entry;
using kesta::cap_load;

// Writes small capability files, loads entries from them and asks the queries what they find.
// load() points TERMCAP at a file in the scratch folder; tests of the other sources set TERM,
// KESTA or the drives themselves and call cap_load directly. The queries take no entry argument:
// they read the global cap_entry, which a successful load leaves pointing at `entry` and which the
// two query tests point at text of their own. tc_hops is global too and carries over from load to
// load, so a test that depends on the count sets it first.
class cap_database_test : public terminal_test {
 protected:
  // Loads `type` from `file_text` given as the file named by TERMCAP.
  int load(const std::string& file_text, const std::string& type) {
    env.set("TERMCAP", dir.write("caps", file_text));
    return cap_load(entry, type.c_str());
  }
  // Must hold 1024 characters and the NUL, the longest entry a load leaves here. cap_entry points
  // into it after a load, so the queries that follow need it alive.
  char entry[kesta::CAP_ENTRY_SIZE] = {};
};

// One load: `result` is 1 for a loaded entry and 0 when the type is missing or its entry is
// unusable. `message` is compared exactly, so "" means that nothing may be written.
struct load_case {
  const char* why;
  std::string file;
  const char* type;
  int result;
  std::string entry;  // the loaded entry text, when the load succeeds
  const char* message;
};

TEST_F(cap_database_test, loads_entries_from_a_capability_file) {
  // With "vt:" in front this makes 1103 characters; the cut at 1024 leaves those three and 1021 of
  // the a's.
  const std::string long_field(1100, 'a');
  const std::vector<load_case> cases = {
      {"continued line, the tab of the next line kept", "a|vt:co#80:\\\n\t:li#24:\n", "vt", 1,
       "a|vt:co#80:\t:li#24:", ""},
      {"comment line whose names match is skipped", "#vt:co#1:\nvt:co#2:\n", "vt", 1, "vt:co#2:",
       ""},
      {"second name matches", "a|vt|b:co#80:\n", "b", 1, "a|vt|b:co#80:", ""},
      {"a prefix of a name does not match", "vt100:co#80:\n", "vt", 0, "", ""},
      {"case matters", "VT:co#80:\n", "vt", 0, "", ""},
      {"tc= appends the other entry's fields", "vt|x:co#132:tc=base:\nbase|b:co#80:li#25:\n",
       "vt", 1, "vt|x:co#132:co#80:li#25:", ""},
      {"tc= without a final colon", "vt:co#1:tc=base\nbase:li#2:\n", "vt", 1, "vt:co#1:li#2:",
       ""},
      {"tc= name longer than 15 is cut", "vt:tc=abcdefghijklmnopq:\nabcdefghijklmno:li#7:\n",
       "vt", 1, "vt:li#7:", ""},
      {"tc= chain of two", "a:co#1:tc=b:\nb:li#2:tc=c:\nc:am:\n", "a", 1, "a:co#1:li#2:am:", ""},
      {"referenced entry missing", "vt:co#80:tc=nothere:\n", "vt", 0, "", ""},
      {"tc= loop", "a:co#1:tc=b:\nb:tc=a:\n", "a", 0, "", "Infinite tc= loop\n"},
      {"names only, final colon", "vt:\n", "vt", 0, "", "Bad termcap entry\n"},
      {"names only, no colon", "vt\n", "vt", 0, "", "Bad termcap entry\n"},
      {"fewer than three characters", "ab\n", "ab", 0, "", "Bad termcap entry\n"},
      {"last line without newline is never matched", "x:am:\nvt:co#80:", "vt", 0, "", ""},
      {"type not in the file", "x:am:\ny:am:\n", "vt", 0, "", ""},
      {"carriage return and newline pairs", "x:am:\r\nvt:co#80:\r\n", "vt", 1, "vt:co#80:", ""},
      {"entry too long is cut at 1024 and still tested", "vt:" + long_field + "\n", "vt", 1,
       "vt:" + long_field.substr(0, 1021), "Termcap entry too long\n"},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.why);
    // Hops add up over all loads in the process, and the loop case uses them up; without this, a
    // tc= row placed after it would fail.
    kesta::tc_hops = 0;
    // Drops output left from before, so that the message compared below comes from this load
    // alone.
    errors.take();
    EXPECT_EQ(load(c.file, c.type), c.result);
    EXPECT_EQ(errors.take(), c.message);
    if (c.result == 1) {
      // Compares addresses, not text: the load must leave the queries reading this buffer.
      EXPECT_EQ(cap_entry, entry);
      EXPECT_EQ(std::string(entry), c.entry);
    }
  }
}

TEST_F(cap_database_test, the_first_entry_too_long_ends_the_search) {
  // The cut entry is tried; what follows it is not read.
  std::string file = "x:" + std::string(1022, 'b') + "Zvt:co#9:\nvt:co#9:\n";
  EXPECT_EQ(load(file, "vt"), 0);
  EXPECT_EQ(errors.take(), "Termcap entry too long\n");
  // A device that never ends: one message, and the load is over.
  env.set("TERMCAP", "/dev/zero");
  EXPECT_EQ(cap_load(entry, "vt"), 0);
  EXPECT_EQ(errors.take(), "Termcap entry too long\n");
}

TEST_F(cap_database_test, a_file_past_the_read_limit_is_given_up) {
  // Empty lines only: no entry too long, and no end within the limit.
  env.set("TERMCAP", dir.write("caps", std::string((16 << 20) + 1, '\n') + "vt:co#9:\n"));
  EXPECT_EQ(cap_load(entry, "vt"), kesta::CAP_READ_FAILED);
  EXPECT_EQ(kesta::cap_problem().error, EFBIG);
  EXPECT_EQ(errors.take(), "");
}

// The referring entry gives 604 characters up to its "tc=", the base entry 601 after its name. Of
// these 1205 the first 1023 stay: all of the referring part and 419 of the base. The load still
// succeeds.
TEST_F(cap_database_test, joined_entry_is_cut_to_1023_characters) {
  std::string refer = "vt:" + std::string(600, 'a') + ":tc=base:\n";
  std::string base = "base:" + std::string(600, 'b') + ":\n";
  EXPECT_EQ(load(refer + base, "vt"), 1);
  EXPECT_EQ(std::strlen(entry), 1023u);
  EXPECT_EQ(std::string(entry).substr(0, 604), "vt:" + std::string(600, 'a') + ":");
  EXPECT_EQ(errors.take(), "Termcap entry too long\n");
}

TEST_F(cap_database_test, tc_hops_limit_the_expansions_of_a_whole_run) {
  std::string file = "a:co#1:tc=b:\nb:li#2:\n";
  // One hop is left. Each load of "a" needs one for its single tc=, so the first load succeeds and
  // the second goes over the limit.
  kesta::tc_hops = kesta::TC_HOPS_MAX - 1;
  EXPECT_EQ(load(file, "a"), 1);
  EXPECT_EQ(kesta::tc_hops, kesta::TC_HOPS_MAX);
  EXPECT_EQ(load(file, "a"), 0);
  EXPECT_EQ(errors.take(), "Infinite tc= loop\n");
  // Once spent, the count stays spent.
  EXPECT_EQ(load(file, "a"), 0);
  // Two loads have failed by now, yet the count is just one past the limit: it does not climb with
  // each failure.
  EXPECT_EQ(kesta::tc_hops, kesta::TC_HOPS_MAX + 1);
}

struct query_case {
  const char* name;
  int number;
  int flag;
  const char* string;  // null: absent
};

// Each name is asked for as a number, a flag and a string, so a row also shows that one kind of
// field is not taken for another: co#80 answers 80, but neither as a flag nor as a string.
TEST_F(cap_database_test, queries_answer_from_the_first_matching_field) {
  char text[] =
      "t|x:am:co#80:li#030:l9#09:nz#:ce=\\E[K:xx@:xx:xx#5:xx=no:em=:"
      "\t:ig:c:o#1:ns=1:ns#2:ns:pl#12z:la#4";
  cap_entry = text;
  const std::vector<query_case> cases = {
      {"am", -1, 1, nullptr},
      {"co", 80, 0, nullptr},
      {"li", 24, 0, nullptr},        // octal
      {"l9", 9, 0, nullptr},         // 0 then 9 with base 8
      {"nz", 0, 0, nullptr},         // "#" right before ":"
      {"ce", -1, 0, "\033[K"},
      {"xx", -1, 0, nullptr},        // cancelled before the definitions
      {"em", -1, 0, ""},             // empty, present
      {"ig", -1, 1, nullptr},        // after the lone tab field
      {"ns", 2, 1, "1"},             // each query takes the first field of its kind
      {"pl", 12, 0, nullptr},        // the number ends at the first other character
      {"la", 4, 0, nullptr},         // last field, no final colon
      {"x|", -1, 0, nullptr},        // the names field is skipped
      {"t|", -1, 0, nullptr},
      {"zz", -1, 0, nullptr},
  };
  for (const query_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kesta::cap_num(c.name), c.number);
    EXPECT_EQ(kesta::cap_flag(c.name), c.flag);
    char area[64];
    char* at = area;
    const char* found = kesta::cap_str(c.name, &at);
    if (c.string == nullptr) {
      EXPECT_EQ(found, nullptr);
      // An absent string leaves the area pointer where it was, so a failed query uses no room.
      EXPECT_EQ(at, area);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found, area);
      EXPECT_STREQ(found, c.string);
      // The pointer ends just past the NUL, ready for the next string: the three bytes of "ce"
      // move it by 4.
      EXPECT_EQ(at, area + std::strlen(c.string) + 1);
    }
  }
}

// The text ends in "c" and its NUL, just like the name asked for, and still does not count as a
// flag. The full field before it is found as usual.
TEST_F(cap_database_test, a_field_at_the_end_with_one_character_is_no_candidate) {
  char text[] = "t:co#80:c";
  cap_entry = text;
  EXPECT_EQ(kesta::cap_flag("c"), 0);
  EXPECT_EQ(kesta::cap_num("co"), 80);
}

// `advance` counts every byte stored, the closing NUL included. It can exceed the length of
// `bytes`: "\0x" stores NUL, x and NUL, which is 3, but reads as an empty string.
struct decode_case {
  const char* text;
  std::string bytes;  // up to the first NUL
  int advance;        // how far the area moves
};

// A character after "^" keeps its low five bits, whatever it is: "?" is 0x3F and gives 037, and
// ":" is 0x3A and gives 032 without ending the string.
TEST(cap_decode, escapes) {
  const std::vector<decode_case> cases = {
      {"\\E[K:x", "\033[K", 4},
      {"^h^H^[^?", std::string("\b\b\033\037"), 5},
      {"\\^\\\\\\n\\r\\t\\b\\f", "^\\\n\r\t\b\f", 8},
      {"a\\:b:c", "a:b", 4},        // the escaped colon does not end the string
      {"^:a:", std::string("\032a"), 3},
      {"\\310", "\310", 2},
      {"\\12x", "\nx", 3},          // two digits, then a character
      {"\\1234", "S4", 3},          // three digits at most: 0123 is 'S'
      {"\\8", "\b", 2},             // 8 and 9 count as digits
      {"\\777", "\377", 2},         // kept as 8 bits
      {"\\0x", "", 3},              // NUL stored; it ends the string
      {"\\q", "q", 2},
      {"abc\\", "abc", 4},          // backslash at the end ends it
      {"abc^", "abc", 4},
      {"", "", 1},
  };
  for (const decode_case& c : cases) {
    SCOPED_TRACE(c.text);
    char area[32];
    // With no zero bytes beforehand, a NUL found at the end must have been stored by cap_decode.
    std::memset(area, 'Z', sizeof area);
    char* at = area;
    char* s = kesta::cap_decode(c.text, &at);
    EXPECT_EQ(s, area);
    EXPECT_EQ(std::string(s), c.bytes);
    EXPECT_EQ(at - area, c.advance);
    EXPECT_EQ(at[-1], '\0');
  }
}

TEST(cap_match, names_field) {
  struct row {
    const char* line;
    const char* type;
    bool match;
  };
  // A line that starts with "#" matches nothing, not even a type spelled with the "#".
  const std::vector<row> rows = {
      {"vt|vt100|x:co#80:", "vt100", true},
      {"vt|vt100|x:co#80:", "x", true},
      {"vt|vt100|x", "x", true},             // the end of the text ends a name
      {"vt|vt100|x:co#80:", "co#80", false}, // scanning stops at the first ":"
      {"vt|vt100:", "vt1", false},
      {"#vt:co#80:", "vt", false},
      {"#vt:co#80:", "#vt", false},
      {"Li|dosan||:am:", "", true},          // an empty name matches an empty type
      {"Li|dosan:am:", "", false},
      {"a|b:co#80:", "a|b", false},          // a name ends at "|", so no type holds one
      {"a|b|c:co#80:", "b|c", false},
      {"vt:x:co#80:", "vt:x", false},        // nor ":"
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.line) + " / " + r.type);
    EXPECT_EQ(kesta::cap_match(r.line, r.type), r.match);
  }
}

TEST_F(cap_database_test, built_in_entry_when_neither_termcap_nor_term_is_set) {
  EXPECT_EQ(std::strlen(kesta::CAP_BUILTIN_CONTROLS), 176u);
  EXPECT_EQ(std::strlen(kesta::CAP_BUILTIN_GRAPHICS), 128u);
  env.set("TERMCAP", "");  // empty counts as unset
  // The type appears in no names field, yet the load succeeds: the built-in entry is not matched
  // against it.
  ASSERT_EQ(cap_load(entry, "whatever"), 1);
  EXPECT_EQ(std::string(entry),
            std::string(kesta::CAP_BUILTIN_CONTROLS) + kesta::CAP_BUILTIN_GRAPHICS);
  EXPECT_EQ(kesta::cap_num("li"), 24);
  EXPECT_EQ(kesta::cap_num("co"), 80);
  EXPECT_EQ(kesta::cap_flag("am"), 1);
  char area[64];
  char* at = area;
  // The % codes come back unexpanded; filling in line and column is left to tgoto.
  EXPECT_STREQ(kesta::cap_str("cm", &at), "\033[%i%d;%dH");
  EXPECT_STREQ(kesta::cap_str("ga", &at), "\310");
  // The three strings share one area and lie one after another, so even the empty "gs" takes a
  // byte for its NUL.
  char* before = at;
  EXPECT_STREQ(kesta::cap_str("gs", &at), "");
  EXPECT_EQ(at, before + 1);
}

TEST_F(cap_database_test, termcap_names_the_file_even_without_term) {
  env.set("TERMCAP", dir.write("caps", "dosan:co#99:\n"));
  char type[kesta::TERM_TYPE_SIZE];
  // With TERM unset this gives "dosan", the name the file's entry carries.
  kesta::term_type(type);
  EXPECT_EQ(cap_load(entry, type), 1);
  EXPECT_EQ(kesta::cap_num("co"), 99);
}

TEST_F(cap_database_test, term_set_reads_termcap_under_kesta) {
  dir.write("TERMCAP", "vt:co#77:\n");
  env.set("KESTA", dir.path().string());
  for (const char* term : {"vt", ""}) {  // set, even to an empty string
    SCOPED_TRACE(term);
    // TERM decides here where the entry is looked for, not which one, since the type is passed
    // separately. Unlike TERMCAP, it counts as set when empty.
    env.set("TERM", term);
    EXPECT_EQ(cap_load(entry, "vt"), 1);
    EXPECT_EQ(kesta::cap_num("co"), 77);
  }
}

// The installation's file is a name of the system: found in any case (a
// copy from another machine as "termcap"), and never waited on as a FIFO.
// The file TERMCAP names is opened as named.
TEST_F(cap_database_test, the_installed_file_is_found_in_any_case_and_never_a_fifo) {
  dir.write("termcap", "vt:co#55:\n");
  env.set("KESTA", dir.path().string());
  env.set("TERM", "vt");
  EXPECT_EQ(cap_load(entry, "vt"), 1);
  EXPECT_EQ(kesta::cap_num("co"), 55);
  std::filesystem::remove(dir.path() / "termcap");
  ASSERT_EQ(::mkfifo((dir.path() / "TERMCAP").c_str(), 0600), 0);
  EXPECT_EQ(cap_load(entry, "vt"), kesta::CAP_OPEN_FAILED);
  EXPECT_EQ(kesta::cap_problem().error, kesta::HOST_CHOSEN_NOT_PLAIN);
}

TEST_F(cap_database_test, term_set_without_kesta_reads_the_root_of_the_current_drive) {
  dir.write("TERMCAP", "vt:co#66:\n");
  env.set("KESTA_DRIVES", "D=" + dir.path().string());
  // Makes the host layer take up the new KESTA_DRIVES; drive 3, which is D, then has the scratch
  // folder as its root.
  kesta::host_reset_drives();
  int start_drive = kesta::host_current_drive();
  ASSERT_EQ(kesta::host_select_drive(3), 0);
  env.set("TERM", "vt");
  EXPECT_EQ(cap_load(entry, "vt"), 1);
  EXPECT_EQ(kesta::cap_num("co"), 66);
  // Leaves D while it is still mapped; only then is the mapping dropped and the drives reset.
  kesta::host_select_drive(start_drive);
  env.unset("KESTA_DRIVES");
  kesta::host_reset_drives();
}

// -1 means that the file could not be opened, as against 0 for a type not found in it. The
// built-in entry does not step in, and no message is written.
TEST_F(cap_database_test, unopenable_files_give_minus_one_without_fall_back) {
  env.set("TERM", "vt");
  env.set("KESTA", (dir.path() / "missing").string());
  EXPECT_EQ(cap_load(entry, "vt"), -1);

  // A KESTA value too long for the path buffer counts as unopenable, even
  // when a file of the cut name would exist.
  dir.write("TERMCAP", "vt:co#77:\n");
  // Repeated slashes still name the same folder, so the length alone makes this fail.
  std::string long_kesta = dir.path().string() + std::string(300, '/');
  env.set("KESTA", long_kesta);
  EXPECT_EQ(cap_load(entry, "vt"), -1);

  env.set("TERMCAP", (dir.path() / "nothing").string());
  EXPECT_EQ(cap_load(entry, "vt"), -1);
  EXPECT_EQ(errors.take(), "");
}

TEST_F(cap_database_test, term_type_is_cut_to_nine_characters) {
  struct row {
    const char* term;  // null: unset
    const char* type;
  };
  const std::vector<row> rows = {
      {nullptr, "dosan"}, {"vt100", "vt100"}, {"", ""},
      {"123456789", "123456789"}, {"xterm-256color", "xterm-256"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.term ? r.term : "(unset)");
    if (r.term)
      env.set("TERM", r.term);
    else
      env.unset("TERM");
    char buffer[kesta::TERM_TYPE_SIZE + 4];
    std::memset(buffer, 'Z', sizeof buffer);
    // The answer is 1 for an unset TERM as well, where "dosan" is filled in.
    EXPECT_EQ(kesta::term_type(buffer), 1);
    EXPECT_STREQ(buffer, r.type);
    // The first byte past TERM_TYPE_SIZE must stay untouched, even when a longer name is cut.
    EXPECT_EQ(buffer[kesta::TERM_TYPE_SIZE], 'Z');
  }
}

}  // namespace
}  // namespace kesta_test
