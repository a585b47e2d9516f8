// zet end to end with keys piped in: every screen byte, every message at its
// place, and how the outside programs were called.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "format/layout.h"
#include "zet_fixture.h"

namespace kesta_test {
namespace {

const std::string LEAVE = menu() + clear_all;

TEST_F(zet_test, menu_keys) {
  struct row {
    const char* why;
    std::string keys;
    std::string screen;
  };
  const row rows[] = {
      {"the back key leaves at once", BACK, FRESH + LEAVE},
      {"a lone Esc leaves too", "\x1b", FRESH + LEAVE},
      // Bytes with the top bit set are parts of UTF-8 characters: refused,
      // never turned into the letters of their low seven bits.
      {"e with an acute accent (C3 A9) is no C", "\xc3\xa9\rk" + BACK,
       FRESH + menu() + "\a\a" + message(1604) + LEAVE},
      {"l with a stroke (C5 82) is no E", "\xc5\x82\rk" + BACK, FRESH + menu() + "\a\a" + message(1604) + LEAVE},
      {"Cyrillic Pe (D0 9F) is no P", "\xd0\x9f\rk" + BACK, FRESH + menu() + "\a\a" + message(1604) + LEAVE},
      {"a letter after a refused byte is taken", "\xe9x\rk" + BACK,
       FRESH + menu() + "\a" + typed('x') + message(1604) + LEAVE},
      {"Enter alone", "\rk" + BACK, FRESH + menu() + message(1604) + LEAVE},
      {"a digit", "7\rk" + BACK, FRESH + menu() + typed('7') + message(1604) + LEAVE},
      {"a letter of no choice", "x\rk" + BACK, FRESH + menu() + typed('x') + message(1604) + LEAVE},
      {"Enter as a newline", "\nk" + BACK, FRESH + menu() + message(1604) + LEAVE},
      {"the help key, then one byte", "\r?x" + BACK,
       FRESH + menu() + at(1, 23) + clear_line + esc("[7m") + "M1604 ->->" + esc("[0m") + at(1, 23) +
           clear_line + esc("[7m") + "M1607 ->->" +
           esc("[0m") + at(1, 23) + clear_line + LEAVE},
  };
  for (const row& r : rows) {
    zet_result result = run({}, r.keys);
    EXPECT_EQ(result.status, 0) << r.why;
    EXPECT_EQ(result.screen, r.screen) << r.why;
    EXPECT_EQ(result.errors, "") << r.why;
  }
  EXPECT_TRUE(calls("editor").empty());
}

TEST_F(zet_test, bracket_style_follows_the_date_type) {
  for (const auto& [datetp, text] : {std::pair<const char*, std::string>{"AM", SQUARE_MENU},
                                     {"A", SQUARE_MENU},
                                     {"EU", ROUND_MENU},
                                     {"", ROUND_MENU}}) {
    env["DATETP"] = datetp;
    EXPECT_EQ(run({}, BACK).screen, FRESH + menu(text) + clear_all) << datetp;
  }
  env.erase("DATETP");
  EXPECT_EQ(run({}, BACK).screen, FRESH + LEAVE) << "unset counts as AM";
}

TEST_F(zet_test, end_of_input_ends_with_status_1) {
  zet_result result = run({}, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.screen, FRESH + menu());
  result = run({}, "\r");  // the end comes during the message
  EXPECT_EQ(result.status, 1);
}

TEST_F(zet_test, edit_runs_the_editor_on_the_host_path_of_the_source) {
  zet_result result = run({}, "e\rE\r" + BACK);
  EXPECT_EQ(result.status, 0);
  std::string edit = typed('e') + whole_screen_cleared() + FRESH;
  EXPECT_EQ(result.screen, FRESH + menu() + edit + menu() + typed('E') + whole_screen_cleared() + FRESH + LEAVE);
  std::string source = (db() / "fields.zet").string();
  EXPECT_EQ(calls("editor"), (std::vector<std::string>{db().string(), source, db().string(), source}));
}

// An empty DBPATH names the current directory for the search path, and so
// for the menu's files too.
TEST_F(zet_test, without_dbpath_the_files_are_in_the_current_directory) {
  write_text(db() / "fields.zet", "source\n");
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "unset");
    if (empty) env["DBPATH"] = ""; else env.erase("DBPATH");
    for (const char* program : {"editor", "zetc", "spooler"})
      fs::remove(folder.path() / (std::string(program) + ".calls"));
    run({}, "e\rc\rkp\r" + BACK);
    EXPECT_EQ(calls("editor"), (std::vector<std::string>{db().string(), "fields.zet"}));
    EXPECT_EQ(calls("zetc"), (std::vector<std::string>{db().string(), "fields.zet", "zet.err"}));
    EXPECT_EQ(calls("spooler"), (std::vector<std::string>{db().string(), "fields.zet"}));
  }
}

// A source copied from a DOS disk as FIELDS.ZET, with its ZET.ERR: the
// menu's files are those, when the names in lower case are missing; two
// that differ only in case keep the menu from starting.
TEST_F(zet_test, the_source_and_error_file_in_capitals_are_found) {
  fs::remove(db() / "fields.zet");
  write_text(db() / "FIELDS.ZET", "source\n");
  write_text(db() / "Zet.Err", "");
  run({}, "e\rc\rkp\r" + BACK);
  std::string dir = db().string();
  EXPECT_EQ(calls("editor"), (std::vector<std::string>{dir, dir + "/FIELDS.ZET"}));
  EXPECT_EQ(calls("zetc"), (std::vector<std::string>{dir, dir + "/FIELDS.ZET", dir + "/Zet.Err"}));
  EXPECT_EQ(calls("spooler"), (std::vector<std::string>{dir, "FIELDS.ZET"}));
  write_text(db() / "Fields.zet", "another\n");
  zet_result result = run({}, BACK);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "zet: fields.zet: two files differ from the name only in case: " + dir + "/FIELDS.ZET and " +
                               dir + "/Fields.zet\n");
}

TEST_F(zet_test, a_relative_dbpath_is_given_relative_with_host_separators) {
  fs::create_directories(db() / "sub");
  write_text(db() / "sub" / "fields.zet", "source\n");
  for (const char* dbpath : {"sub", "sub/", "sub\\"}) {
    env["DBPATH"] = dbpath;
    fs::remove(folder.path() / "zetc.calls");
    run({}, "c\rk" + BACK);
    EXPECT_EQ(calls("zetc"), (std::vector<std::string>{db().string(), "sub/fields.zet", "sub/zet.err"}))
        << dbpath;
  }
}

// A database directory on a drive of KESTA_DRIVES: the editor and the
// compiler get the host path, the print command runs in that directory.
TEST_F(zet_test, a_dbpath_on_a_drive_is_given_as_its_host_path) {
  fs::create_directories(db() / "sub");
  write_text(db() / "sub" / "fields.zet", "source\n");
  env["KESTA_DRIVES"] = "D=" + db().string();
  env["DBPATH"] = "d:\\sub";
  run({}, "e\rc\rkp\r" + BACK);
  std::string dir = (db() / "sub").string();
  EXPECT_EQ(calls("editor"), (std::vector<std::string>{db().string(), dir + "/fields.zet"}));
  EXPECT_EQ(calls("zetc"), (std::vector<std::string>{db().string(), dir + "/fields.zet", dir + "/zet.err"}));
  EXPECT_EQ(calls("spooler"), (std::vector<std::string>{dir, "fields.zet"}));
}

TEST_F(zet_test, compile_without_errors) {
  write_text(db() / "fields.zet", "source\n");
  zet_result result = run({}, "c\rk" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('c') + at(1, 23) + "Compiling" + FRESH + menu() + message(1601) + LEAVE);
  std::string dir = db().string();
  EXPECT_EQ(calls("zetc"), (std::vector<std::string>{dir, dir + "/fields.zet", dir + "/zet.err"}));
  EXPECT_TRUE(calls("editor").empty());
}

TEST_F(zet_test, compile_with_errors_asks_twice) {
  write_text(db() / "fields.zet", "source\n");
  env["zetc_status"] = "1";
  zet_result result = run({}, "C\rkn\rn\r" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('C') + at(1, 23) + "Compiling" + FRESH + menu() + message(1600) +
                               question(ASK_ERRORS, 'n') + clear_all + question(ASK_SOURCE, 'n') +
                               FRESH + LEAVE);
  EXPECT_TRUE(calls("editor").empty());

  // With a title for zet the header is painted again after the questions.
  install_dictionary(true);
  result = run({}, "C\rkn\rn\r" + BACK);
  std::string repaint = question(ASK_SOURCE, 'n') + clear_all + at(1, 1) + clear_line + at(1, 0) +
                        clear_line + "[zet]" + at(25, 0) + "Thirty characters of a title!!";
  EXPECT_NE(result.screen.find(repaint), std::string::npos) << result.screen;
}

TEST_F(zet_test, compile_with_errors_then_both_files_in_the_editor) {
  write_text(db() / "fields.zet", "source\n");
  env["zetc_status"] = "3";
  // The back key at the first question counts as yes.
  zet_result result = run({}, "c\rk" + BACK + "y\r" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('c') + at(1, 23) + "Compiling" + FRESH + menu() + message(1600) + at(1, 22) +
                               clear_line + ASK_ERRORS + " " + at(1, 22) + clear_line +
                               whole_screen_cleared() + FRESH + clear_all + question(ASK_SOURCE, 'y') +
                               whole_screen_cleared() + FRESH + LEAVE);
  std::string dir = db().string();
  EXPECT_EQ(calls("editor"),
            (std::vector<std::string>{dir, dir + "/zet.err", dir, dir + "/fields.zet"}));
}

TEST_F(zet_test, compile_and_print_need_a_source_that_may_be_written) {
  for (bool read_only : {false, true}) {
    if (read_only) {
      write_text(db() / "fields.zet", "source\n");
      fs::permissions(db() / "fields.zet", fs::perms::owner_read | fs::perms::group_read);
    }
    zet_result result = run({}, "c\rkp\rk" + BACK);
    EXPECT_EQ(result.screen, FRESH + menu() + typed('c') + message(1605) + menu() + typed('p') +
                                 message(1605) + LEAVE)
        << read_only;
  }
  EXPECT_TRUE(calls("zetc").empty());
  EXPECT_TRUE(calls("spooler").empty());
}

TEST_F(zet_test, nothing_to_run_gives_1603_and_1602) {
  write_text(db() / "fields.zet", "source\n");
  env["PATH"] = "/nonexistent";
  env["COMSPEC"] = "/nonexistent/sh";
  env["EDIT"] = "/nonexistent/editor";
  zet_result result = run({}, "c\rke\rk" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('c') + at(1, 23) + "Compiling" + FRESH + menu() + message(1603) + menu() +
                               typed('e') + whole_screen_cleared() + FRESH + message(1602) + LEAVE);
}

// An EDIT without a word is unset (EDLIN): the source is never the first
// word of the edit line, so a fields.zet with an execute bit (usual on vfat
// and smb mounts) is never run.
TEST_F(zet_test, an_edit_without_a_word_counts_as_unset) {
  const fs::path ran = folder.path() / "source-ran";
  write_script(db() / "fields.zet", ": > " + shell_quoted(ran.string()) + "\n");
  for (const char* value : {"", " ", " \t "}) {
    SCOPED_TRACE("EDIT='" + std::string(value) + "'");
    env["EDIT"] = value;
    zet_result result = run({}, "e\rk" + BACK);
    EXPECT_FALSE(fs::exists(ran)) << "fields.zet was run";
    EXPECT_EQ(result.screen, FRESH + menu() + typed('e') + whole_screen_cleared() + FRESH + message(1602) + LEAVE);
  }
  // EDLIN it is: one on PATH is run on the source.
  write_script(bin() / "EDLIN", "echo \"$1\" > " + shell_quoted((folder.path() / "edlin.calls").string()) + "\n");
  env["EDIT"] = "";
  run({}, "e\r" + BACK);
  EXPECT_EQ(calls("edlin"), (std::vector<std::string>{(db() / "fields.zet").string()}));
}

// The interpreter's 127 (not found) and 126 (not executable) mean the
// program never started: 1603 for the compiler, with no offer of a zet.err
// it never wrote, and 1602 for the editor, shown where the shell's own
// complaint would be wiped by the repaint.
TEST_F(zet_test, a_program_the_interpreter_cannot_start_is_reported_as_not_started) {
  write_text(db() / "fields.zet", "source\n");
  write_text(db() / "zet.err", "stale errors of an earlier run\n");
  write_text(db() / "not-executable", "exit 0\n");
  fs::create_directories(folder.path() / "no-programs");
  env["PATH"] = (folder.path() / "no-programs").string();   // no zetc
  zet_result result = run({}, "c\rk" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('c') + at(1, 23) + "Compiling" + FRESH + menu() + message(1603) + LEAVE);
  for (const std::string& editor : {std::string("no-such-editor"), (db() / "not-executable").string()}) {
    SCOPED_TRACE(editor);
    env["EDIT"] = editor;
    result = run({}, "e\rk" + BACK);
    EXPECT_EQ(result.screen, FRESH + menu() + typed('e') + whole_screen_cleared() + FRESH + message(1602) + LEAVE);
  }
  // A compiler that runs and ends 127 itself is a compiler that found errors.
  env["PATH"] = bin().string();
  env["EDIT"] = (bin() / "editor").string();
  env["zetc_status"] = "127";
  result = run({}, "c\rkn\rn\r" + BACK);
  EXPECT_NE(result.screen.find(message(1600) + question(ASK_ERRORS, 'n')), std::string::npos) << result.screen;
}

// Esc is the way out only at the menu: at a question it is refused.
TEST_F(zet_test, esc_at_a_question_is_refused) {
  write_text(db() / "fields.zet", "source\n");
  env["zetc_status"] = "1";
  zet_result result = run({}, "c\rk\x1bn\rn\r" + BACK);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.screen.find(ASK_ERRORS + " \a" + typed('n')), std::string::npos) << result.screen;
  EXPECT_TRUE(calls("editor").empty());
}

// The last editor result lives for the whole run: after a failed Edit, a
// failed compile does not open the source and says 1602 again.
TEST_F(zet_test, an_editor_that_failed_blocks_the_source_edit_of_a_later_compile) {
  write_text(db() / "fields.zet", "source\n");
  write_script(bin() / "zetc", "exit 1\n");
  env["COMSPEC"] = "/nonexistent/sh";
  env["EDIT"] = "/nonexistent/editor";
  zet_result result = run({}, "e\rkc\rkn\ry\rk" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('e') + whole_screen_cleared() + FRESH + message(1602) + menu() +
                               typed('c') + at(1, 23) + "Compiling" + FRESH + menu() + message(1600) +
                               question(ASK_ERRORS, 'n') + clear_all + question(ASK_SOURCE, 'y') +
                               FRESH + message(1602) + LEAVE);
}

// A line the runner does not take says so (1606), not that the program is
// missing; for the editor it counts as not run, as for the compiler.
TEST_F(zet_test, a_command_line_too_long_for_the_runner_says_so) {
  write_text(db() / "fields.zet", "source\n");
  env["EDIT"] = std::string(120, 'e');  // with the source path past 127 characters
  zet_result result = run({}, "e\rk" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('e') + whole_screen_cleared() + FRESH + message(1606) + LEAVE);

  // A database directory long enough to take the compile line past 127.
  env["EDIT"] = (bin() / "editor").string();
  fs::path deep = db() / std::string(60, 'd');
  fs::create_directories(deep);
  write_text(deep / "fields.zet", "source\n");
  env["DBPATH"] = deep.string();
  result = run({}, "c\rk" + BACK);
  EXPECT_EQ(result.screen, FRESH + menu() + typed('c') + at(1, 23) + "Compiling" + message(1606) + LEAVE);
  EXPECT_TRUE(calls("zetc").empty());
}

TEST_F(zet_test, print_runs_the_print_command_in_the_source_directory) {
  write_text(db() / "fields.zet", "source\n");
  env["SPOOLDEV"] = "lpt2";
  // What the print command wrote stays until a key.
  zet_result result = run({}, "P\rk" + BACK, folder.path());
  EXPECT_EQ(result.screen, FRESH + menu() + typed('P') + at(1, 23) + "Printing" + at(1, 3) + at(1, 23) +
                               clear_line + esc("[7m") +
                               "The print command has ended; its output, if any, is above ->->" + esc("[0m") +
                               at(1, 23) + clear_line + FRESH + at(1, 23) + clear_line + LEAVE);
  EXPECT_EQ(calls("spooler"), (std::vector<std::string>{db().string(), "fields.zet", "lpt2"}));
}

// How the print command ended is what the message says: a failure is never
// told as an end, and without a print command the user learns how to set one.
TEST_F(zet_test, print_says_how_the_print_command_ended) {
  write_text(db() / "fields.zet", "source\n");
  write_script(bin() / "PRINT", "echo printed-by-PRINT\n");
  struct row {
    const char* why;
    std::map<std::string, std::string> settings;   // "": unset
    std::string message;
    bool spooler_ran;
  };
  const std::string ended = "The print command has ended; its output, if any, is above";
  const std::string not_set = "No print command is set: set SPOOLER to one (export SPOOLER=lp)";
  const row rows[] = {
      {"the command ends with 0", {}, ended, true},
      {"the command fails", {{"spooler_status", "3"}},
       "The print command ended with status 3; its output, if any, is above", true},
      {"unset, no PRINT on PATH", {{"SPOOLER", ""}, {"PATH", "/usr/bin:/bin"}}, not_set, false},
      {"empty, no PRINT on PATH", {{"SPOOLER", "="}, {"PATH", "/usr/bin:/bin"}}, not_set, false},
      {"unset, a PRINT on PATH: the old default", {{"SPOOLER", ""}}, ended, false},
      {"a command that is not there", {{"SPOOLER", "no-such-spooler"}},
       "The print command did not start: set SPOOLER to one on PATH", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    auto saved = env;
    for (const auto& [name, value] : r.settings) {
      if (value.empty()) env.erase(name);
      else env[name] = value == "=" ? "" : value;
    }
    fs::remove(folder.path() / "spooler.calls");
    zet_result result = run({}, "p\rk" + BACK);
    env = saved;
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.screen.find(esc("[7m") + r.message + " ->->"), std::string::npos) << result.screen;
    EXPECT_EQ(calls("spooler").empty(), !r.spooler_ran);
    EXPECT_EQ(result.screen.find("printed-by-PRINT") != std::string::npos, r.message == ended && !r.spooler_ran);
  }
}

TEST_F(zet_test, arguments) {
  install_dictionary(true);
  struct row {
    std::vector<std::string> arguments;
    int status;
    bool menu_shown;
    const char* why;
  };
  const row rows[] = {
      {{"XYZ", "1"}, 1, false, "a second argument beginning with 1"},
      {{"XYZ", "10", "z"}, 1, false, "more arguments, the second beginning with 1"},
      {{"XYZ", "2"}, 0, true, "a second argument beginning otherwise"},
      {{"-version", "x"}, 0, true, "-version with another argument is no option"},
  };
  for (const row& r : rows) {
    zet_result result = run(r.arguments, BACK);
    EXPECT_EQ(result.status, r.status) << r.why;
    if (r.menu_shown) {
      // The first screen has the header (its date is the clock's).
      EXPECT_EQ(result.screen.rfind(clear_all + at(1, 1) + clear_line + at(1, 0) + clear_line + "[zet]", 0), 0u)
          << r.why;
      EXPECT_EQ(result.screen.substr(result.screen.size() - LEAVE.size()), LEAVE) << r.why;
    } else {
      EXPECT_EQ(result.screen, "") << r.why;
    }
  }
  zet_result version = run({"-version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.screen, "3.2-860623 KARNLCK   MULTI-USR 01\n");
}

TEST_F(zet_test, header_mode_paints_the_header_of_the_named_program) {
  install_dictionary(true);
  zet_result result = run({"XYZ"}, "");
  EXPECT_EQ(result.status, 0);
  std::string top = clear_all + at(1, 1) + clear_line + at(1, 0) + clear_line + "[XYZ]" + at(25, 0) +
                    "Thirty characters of a title!!" + at(60, 0);
  ASSERT_EQ(result.screen.substr(0, top.size()), top);
  // "Test program" is 12 long: column 40 - 6. The cursor ends on the row
  // below the header, so that what comes next does not stick to the title.
  std::string bottom = at(34, 1) + "Test program" + at(0, 2);
  EXPECT_EQ(result.screen.substr(result.screen.size() - bottom.size()), bottom);
  EXPECT_EQ(result.screen.size(), top.size() + 19 + bottom.size()) << "the date field is 19 wide";

  result = run({"nobody"}, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.screen, "") << "no title record: the screen is not touched";
}

// A dictionary whose hash table has no empty slot: every search ends after
// one round, the records in it are found, and a name not in it is not.
TEST_F(zet_test, a_dictionary_hash_table_without_an_empty_slot) {
  std::string source = dictionary_source(true);
  source.insert(1, R"("header": {"hash_slots": 3}, )");   // the system record and two programs
  kesta::dbtool::create_database(source, (db() / "kesta.db").string());
  const auto file = read_bytes(db() / "kesta.db");
  const std::int32_t start = kesta::get_int32(file.data() + kesta::HDR_HTLSTRT);
  ASSERT_EQ(kesta::get_int32(file.data() + kesta::HDR_HTLTH), 3);
  for (long slot = 0; slot < 3; ++slot)
    ASSERT_NE(kesta::get_int32(file.data() + 2 * kesta::slot_address(start, slot) + kesta::SLOT_RECORD),
              kesta::SLOT_EMPTY) << "slot " << slot;
  zet_result result = run({"XYZ"}, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.screen.find("[XYZ]"), std::string::npos) << result.screen;
  EXPECT_NE(result.screen.find("Thirty characters of a title!!"), std::string::npos) << result.screen;
  result = run({"nobody"}, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.screen, "") << "no title record: the screen is not touched";
}

TEST_F(zet_test, values_too_long_for_the_buffers_stop_before_anything_is_drawn) {
  struct row {
    const char* name;
    std::string value;
    bool refused;
  };
  // Database directories whose paths are 214 and 215 characters long.
  std::string longest = (db() / std::string(213 - db().string().size(), 'd')).string();
  fs::create_directories(longest);
  fs::create_directories(longest + "d");
  const row rows[] = {
      {"DBPATH", longest, false},
      {"DBPATH", longest + "d", true},
      {"EDIT", std::string(225, 'e'), false},
      {"EDIT", std::string(226, 'e'), true},
      {"DBPATH", db().string() + "/with blank", true},
      {"DBPATH", db().string() + "/semi;colon", true},
  };
  for (const row& r : rows) {
    env[r.name] = r.value;
    zet_result result = run({}, BACK);
    if (r.refused) {
      EXPECT_EQ(result.status, 1) << r.name << " " << r.value.size();
      EXPECT_EQ(result.screen, "");
      EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
      EXPECT_EQ(result.errors.rfind("zet: ", 0), 0u) << result.errors;
    } else {
      EXPECT_EQ(result.status, 0) << r.name << " " << r.value.size();
      EXPECT_EQ(result.screen, FRESH + LEAVE);
    }
    env["DBPATH"] = db().string();
    env["EDIT"] = (bin() / "editor").string();
  }
}

// Values of 64 KiB in every variable zet reads, each with the end its owner
// gave it: a refusal before anything is drawn, a terminal type cut to its
// nine characters, or a menu that works on (a name that cannot be a
// database's is not the dictionary's concern, a catalogue that cannot be
// found shows the numbers, a print line too long runs nothing).
TEST_F(zet_test, values_of_64_kib_in_every_variable_it_reads) {
  program = ZET_QUICK;
  const std::string huge(64 * 1024, 'v');
  fs::copy_file(KESTA_BINARY_DIR "/data/TERMCAP", kesta() / "TERMCAP");
  write_text(db() / "fields.zet", "x\n");
  struct row {
    const char* name;
    std::string keys;
    int status;
    std::string errors;
    std::string screen;   // "*": not compared
  };
  const std::string compile_clean =
      FRESH + menu() + typed('c') + at(1, 23) + "Compiling" + FRESH + menu() + at(1, 23) + clear_line;
  const row rows[] = {
      {"DBPATH", BACK, 1, "zet: DBPATH is too long: at most 214 characters\n", ""},
      {"DBNAME", BACK, 0, "", FRESH + LEAVE},
      {"KESTA", "c\rk" + BACK, 0, "",
       compile_clean + esc("[7m") + "Message number 1601. ->->" + esc("[0m") + at(1, 23) + clear_line + LEAVE},
      {"TERM", BACK, 1, "The terminal type, vvvvvvvvv, is not in the termcap file " + (kesta() / "TERMCAP").string() + ".\n", ""},
      {"TERMCAP", BACK, 1,
       "Unable to open the termcap file " + (db().string() + "/" + huge).substr(0, 200) + "...: File name too long.\n",
       ""},
      {"EDIT", BACK, 1, "zet: EDIT is too long: at most 225 characters\n", ""},
      {"SPOOLER", "p\rk" + BACK, 0, "", "*"},
      {"DATETP", BACK, 0, "", FRESH + menu(ROUND_MENU) + clear_all},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto saved = env;
    env[r.name] = huge;
    zet_result result = run({}, r.keys);
    env = saved;
    EXPECT_EQ(result.status, r.status);
    EXPECT_EQ(result.errors, r.errors);
    if (r.screen != "*") {
      EXPECT_EQ(result.screen, r.screen);
    }
  }
  EXPECT_TRUE(calls("spooler").empty()) << "a print line too long runs nothing";
  EXPECT_TRUE(calls("editor").empty());
}

TEST_F(zet_test, the_dictionary_is_copied_into_a_database_directory_without_one) {
  program = ZET_QUICK;
  // The installation's mode less the umask: another user of a shared
  // folder can use the copy.
  fs::permissions(kesta() / "kesta.db", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                            ~fs::perms::others_exec);
  mode_t mask = ::umask(027);
  run({}, BACK);
  ::umask(mask);
  EXPECT_EQ(read_bytes(db() / "kesta.db"), read_bytes(kesta() / "kesta.db"));
  EXPECT_EQ(fs::status(db() / "kesta.db").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // One found along the search path (here the current directory) is used as
  // it is.
  fs::remove(db() / "kesta.db");
  fs::create_directories(db() / "other");
  write_text(db() / "other" / "kesta.db", "mine");
  env["DBPATH"] = (db() / "other").string();
  fs::rename(db() / "other" / "kesta.db", db() / "kesta.db");
  run({}, BACK);
  EXPECT_FALSE(fs::exists(db() / "other" / "kesta.db"));
  EXPECT_EQ(read_text(db() / "kesta.db"), "mine");
}

// Each header reads kesta.db: a menu without one would end at its first
// repaint, so it does not start. Header mode leaves the report to the open.
TEST_F(zet_test, the_menu_does_not_start_without_a_dictionary) {
  struct row {
    const char* why;
    std::function<void()> arrange;
    const char* says;
  };
  const row rows[] = {
      {"none to copy", [this] { fs::remove(kesta() / "kesta.db"); }, "cannot be read"},
      {"no KESTA", [this] { env.erase("KESTA"); }, "KESTA is not set"},
      {"no such database directory", [this] { env["DBPATH"] = (db() / "gone").string(); },
       "cannot be copied there: No such file or directory"},
      {"a read-only one in the directory",
       [this] {
         write_text(db() / "kesta.db", "mine");
         fs::permissions(db() / "kesta.db", fs::perms::owner_read);
       },
       "may not be read and written"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    install_dictionary(false);
    r.arrange();
    zet_result result = run({}, "e\r" + BACK);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.screen, "");
    EXPECT_EQ(result.errors.rfind("zet: ", 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find(r.says), std::string::npos) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_TRUE(calls("editor").empty());
    env["KESTA"] = kesta().string();
    env["DBPATH"] = db().string();
  }
  EXPECT_EQ(read_text(db() / "kesta.db"), "mine") << "a dictionary there is never replaced";
}

// The first screen opens kesta.db as every header does: a damaged one ends
// zet at once, before any choice (an Edit would have been lost at the
// repaint after it), with the report in the error log.
TEST_F(zet_test, a_damaged_dictionary_ends_zet_before_the_menu) {
  program = ZET_QUICK;
  // Copies cut short as a kill during an earlier copy left them: empty, and
  // the installation's kesta.db cut after its first 4096 bytes.
  const std::string installed = read_text(KESTA_BINARY_DIR "/data/kesta.db");
  ASSERT_GT(installed.size(), 4096u);
  for (const std::string& cut : {std::string(), installed.substr(0, 4096)}) {
    SCOPED_TRACE(cut.size());
    write_text(db() / "kesta.db", cut);
    write_text(db() / "errlog", "");
    zet_result result = run({}, "e\r" + BACK);
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.screen.find("[E]dit"), std::string::npos) << result.screen;
    EXPECT_TRUE(calls("editor").empty());
    EXPECT_NE(read_text(db() / "errlog").find("Program: zet"), std::string::npos);
  }
}

TEST_F(zet_test, the_error_log_names_the_program_of_the_last_header) {
  program = ZET_QUICK;
  fs::remove(kesta() / "kesta.db");
  write_text(db() / "errlog", "");
  zet_result result = run({"XYZ"}, "");
  EXPECT_EQ(result.status, 99);
  EXPECT_EQ(result.errors, "\n\rM3\n\rM5\n\r") << "the catalogue form of the notice";
  std::string log = read_text(db() / "errlog");
  std::size_t entry = log.find("Program: XYZ");
  ASSERT_NE(entry, std::string::npos) << log;
  EXPECT_TRUE(log[entry + 12] == '\r' || log[entry + 12] == '\n') << log;
  // The report says which file could not be had and why.
  EXPECT_NE(log.find("cannot be read: No such file or directory"), std::string::npos) << log;
  EXPECT_EQ(log.find("Unable to open data base file"), std::string::npos) << log;
}

}  // namespace
}  // namespace kesta_test
