// The real zet from the outside: a database directory, an installation folder
// with a catalogue whose texts name their numbers, outside programs that
// record how they were called, keys piped in and the screen bytes captured.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "build/db_create.h"
#include "support/child_run.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace kesta_test {

namespace fs = std::filesystem;

// kesta.db with the system record and titles for XYZ and, when asked, zet.
inline std::string dictionary_source(bool with_zet) {
  std::string programs = R"({"fields": {"PROGNAME": "XYZ", "PROGTITL": "Test ~Bprogram~N"}})";
  if (with_zet) programs += R"(, {"fields": {"PROGNAME": "zet", "PROGTITL": "~BZET~N menu"}})";
  std::string fields;
  for (int number = 1; number <= 21; ++number) {
    std::string name = "F" + std::to_string(number), length = "2";
    if (number == 1) name = "SYSKEY", length = "2";
    if (number == 5) name = "SYSTITLE", length = "50";
    if (number == 6) name = "MONTHS", length = "36";
    if (number == 7) name = "SPAREKEY";
    if (number == 20) name = "PROGNAME", length = "8";
    if (number == 21) name = "PROGTITL", length = "36";
    int type_of = number <= 6 ? 1 : number <= 19 ? 2 : 3;
    fields += std::string(number > 1 ? ",\n" : "") + R"({"number": )" + std::to_string(number) +
              R"(, "name": ")" + name + R"(", "record_type": )" + std::to_string(type_of) +
              R"(, "type": 5, "length": )" + length + "}";
  }
  return R"({"record_types": [
    {"number": 1, "name": "SYSTEM", "key_field": "SYSKEY", "records": [
      {"fields": {"SYSKEY": "A ", "SYSTITLE": "Thirty characters of a title!!",
                  "MONTHS": "JaxFexMaxApxMaxJuxJuyAuxSexOcxNoxDex"}}]},
    {"number": 2, "name": "SPARE", "key_field": "SPAREKEY"},
    {"number": 3, "name": "PROGRAM", "key_field": "PROGNAME", "records": [)" +
         programs + R"(]}],
  "fields": [)" + fields + "]}";
}

struct zet_result {
  int status;
  std::string screen;
  std::string errors;
};

class zet_test : public testing::Test {
 protected:
  zet_test() {
    fs::create_directories(db());
    fs::create_directories(kesta());
    fs::create_directories(bin());
    std::string catalogue;
    for (int number : {3, 5, 1600, 1601, 1602, 1603, 1604, 1605, 1606, 1607})
      catalogue += std::to_string(number) + " |M" + std::to_string(number) + "\n";
    write_text(kesta() / "kesta.msg", catalogue);
    install_dictionary(false);
    // Each outside program writes its directory and arguments, one a line,
    // and ends with the status its variable gives.
    for (const char* program : {"editor", "zetc", "spooler"})
      write_script(bin() / program, std::string("{ pwd; for a in \"$@\"; do echo \"$a\"; done; } >> ") +
                                        shell_quoted((folder.path() / program).string() + ".calls") +
                                        "\nexit ${" + program + "_status:-0}\n");
    env = {{"PATH", bin().string()},
           {"KESTA", kesta().string()},
           {"DBPATH", db().string()},
           {"EDIT", (bin() / "editor").string()},
           {"SPOOLER", (bin() / "spooler").string()}};
  }

  fs::path db() const { return folder.path() / "db"; }
  fs::path kesta() const { return folder.path() / "kesta"; }
  fs::path bin() const { return folder.path() / "bin"; }

  void install_dictionary(bool with_zet) {
    fs::remove(kesta() / "kesta.db");
    fs::remove(db() / "kesta.db");
    kesta::dbtool::create_database(dictionary_source(with_zet), (kesta() / "kesta.db").string());
  }

  // How each call of an outside program went: its directory, then its
  // arguments, one a line, call after call.
  std::vector<std::string> calls(const std::string& program) const {
    return read_lines(folder.path() / (program + ".calls"));
  }

  // Runs zet with exactly the environment in `env`, from `cwd` (the
  // database directory unless said), with `keys` as its standard input.
  zet_result run(const std::vector<std::string>& arguments, const std::string& keys,
                 const fs::path& cwd = {}) {
    write_text(folder.path() / "keys", keys);
    std::string command = "cd " + shell_quoted((cwd.empty() ? db() : cwd).string()) + " && env -i";
    for (const auto& [name, value] : env) command += " " + shell_quoted(name + "=" + value);
    command += " " + shell_quoted(program);
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    command += " < " + shell_quoted((folder.path() / "keys").string());
    child_result result = run_child(command, folder.path());
    return {result.status, result.out, result.err};
  }

  temp_dir folder{"kesta_zet"};
  std::map<std::string, std::string> env;
  // The zet that runs: ZET_QUICK for a test in which it ends on a
  // reported failure, so that the reporters' pause is not waited out.
  std::string program = ZET_PROGRAM;
};

// The built-in terminal entry's strings.
inline std::string esc(const std::string& rest) { return "\033" + rest; }
inline std::string at(int column, int row) {
  return esc("[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
}
inline const std::string clear_line = esc("[K");
inline const std::string clear_all = esc("[2J");
inline const std::string SQUARE_MENU = "[E]dit, [C]ompile, [P]rint ";
inline const std::string ROUND_MENU = "(E)dit, (C)ompile, (P)rint ";

// What zet writes for each step, with the built-in entry (no ws, we, cd):
// the menu line, the way out at the right of its row, the cursor back at
// the field.
inline const std::string WAY_OUT = "Ctrl-U or Esc leaves zet";
inline std::string menu(const std::string& text = SQUARE_MENU) {
  return at(1, 22) + text + clear_line + at(80 - 1 - static_cast<int>(WAY_OUT.size()), 22) + WAY_OUT +
         at(1 + static_cast<int>(text.size()), 22);
}
// The first screen, and the menu's screen after a choice, without a title
// for zet in kesta.db: cleared all the same.
inline const std::string FRESH = clear_all;
inline std::string typed(char c) { return std::string(" \b") + c; }
inline std::string message(int number) {
  return at(1, 23) + clear_line + esc("[7m") + "M" + std::to_string(number) + " ->->" + esc("[0m") +
         at(1, 23) + clear_line;
}
inline std::string whole_screen_cleared() {
  std::string bytes;
  for (int row = 0; row < 24; ++row) bytes += at(0, row) + clear_line;
  return bytes + at(0, 1);
}
inline std::string question(const std::string& text, char answer) {
  return at(1, 22) + clear_line + text + " " + typed(answer) + at(1, 22) + clear_line;
}
inline const std::string ASK_ERRORS = "Would you like to edit the ZET error file: zet.err? <y/n>";
inline const std::string ASK_SOURCE = "Would you like to edit the ZET source file: fields.zet? <y/n>";
inline const std::string BACK = "\x15";

}  // namespace kesta_test
