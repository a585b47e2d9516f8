// What the menu works on, set up once at start from the environment.
#pragma once

#include <string>

namespace kesta {

// The menu's buffers hold 225 characters and a NUL.
constexpr int MENU_BUFFER_SIZE = 226;

constexpr char SOURCE_NAME[] = "fields.zet";
constexpr char ERROR_NAME[] = "zet.err";
constexpr char DEFAULT_EDITOR[] = "EDLIN";

struct menu_settings {
  char db_dir[MENU_BUFFER_SIZE];       // DBPATH and one backslash, or empty
  char source_path[MENU_BUFFER_SIZE];  // db_dir "fields.zet"
  char error_path[MENU_BUFFER_SIZE];   // db_dir "zet.err"
  char editor[MENU_BUFFER_SIZE];       // EDIT, or EDLIN when it is unset or holds no word
  // The two files as the editor and the compiler are given them: host
  // paths, which a Linux program opens as they stand.
  std::string source_command_path;
  std::string error_command_path;
  const char* menu_text;
};

extern menu_settings settings;

// Fills `settings` from DBPATH, EDIT and the bracket style. A value that does
// not fit its buffer, or a directory whose path a command line cannot carry
// as one word, ends the program with a one-line message and status 1.
void load_menu_settings();

// The directory that db_dir names ("" for the current one), for the place
// where kesta.db is provided. Needs no settings.
std::string database_dir_from_env();

// Ends the program before anything is drawn: "zet: " and `text` as one line
// on standard error, status 1.
[[noreturn]] void refuse_to_start(const std::string& text);

// Host form of a system path for a command line: a path from a drive or the
// root becomes the host path it stands for, a relative one keeps its place
// with "/" separators. Empty when it names a drive that does not exist.
std::string command_path(const char* system_path);

}  // namespace kesta
