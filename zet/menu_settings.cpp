// db_dir, source_path, error_path, editor and the menu line.
#include "menu_settings.h"

#include <cstdio>
#include <cerrno>
#include <cstring>

#include "core/reporting.h"
#include "dict/dictionary.h"
#include "platform/host_chosen_names.h"
#include "platform/host_environment.h"
#include "platform/host_paths.h"

namespace kesta {

menu_settings settings;

namespace {

constexpr char MENU_SQUARE[] = "[E]dit, [C]ompile, [P]rint ";
constexpr char MENU_ROUND[] = "(E)dit, (C)ompile, (P)rint ";

// DBPATH, with an empty value counted as unset: both name the current
// directory for the search path, so the menu's files are there too.
const char* dbpath_value() {
  const char* value = host_environment("DBPATH");
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Characters that the command runner, or the interpreter it falls back to,
// would take as more than part of one file name.
bool carries_as_one_word(const std::string& path) {
  for (unsigned char c : path) {
    if (c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      continue;
    if (std::strchr("/._-+,@%:=", c) == nullptr || c == '\0') return false;
  }
  return !path.empty();
}

// Lengths were checked before: the text and its NUL fit.
void copy_checked(char (&buffer)[MENU_BUFFER_SIZE], const std::string& text) {
  std::size_t length = text.size() < MENU_BUFFER_SIZE ? text.size() : MENU_BUFFER_SIZE - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// `name` in the database directory as the system finds its names: the
// exact one, else the one that differs from it only in case (from a DOS
// disk). Two that differ only in case keep the menu from starting.
std::string found_name(const std::string& db_dir, const char* name);

}  // namespace

void refuse_to_start(const std::string& text) {
  std::fprintf(stderr, "zet: %s\n", text.c_str());
  std::fflush(stderr);
  terminate(1);
}

namespace {

std::string found_name(const std::string& db_dir, const char* name) {
  std::string found = host_find_chosen_system((db_dir + name).c_str());
  if (found.empty() && errno == HOST_CHOSEN_AMBIGUOUS)
    refuse_to_start(std::string(name) + ": " + host_chosen_refusal_text(errno));
  std::size_t slash = found.rfind('/');
  return found.empty() ? std::string(name) : found.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

std::string command_path(const char* system_path) {
  bool from_root = system_path[0] == '\\' || system_path[0] == '/';
  bool from_drive = system_path[0] != '\0' && system_path[1] == ':';
  if (from_root || from_drive) return host_path_from(system_path);
  // A value ending in a separator gets one more from db_dir: one is enough.
  std::string path;
  for (const char* c = system_path; *c != '\0'; ++c) {
    char host_char = *c == '\\' ? '/' : *c;
    if (host_char == '/' && !path.empty() && path.back() == '/') continue;
    path += host_char;
  }
  return path;
}

std::string database_dir_from_env() {
  const char* value = dbpath_value();
  return value != nullptr ? std::string(value) + "\\" : std::string();
}

void load_menu_settings() {
  const char* dbpath = dbpath_value();
  std::size_t longest_name = std::strlen(SOURCE_NAME);
  if (dbpath != nullptr && std::strlen(dbpath) + 1 + longest_name >= MENU_BUFFER_SIZE)
    refuse_to_start("DBPATH is too long: at most 214 characters");
  // An EDIT without a word (EDIT=$VISUAL with VISUAL unset) would make the
  // file the first word of the edit line, and the file would be run: it
  // counts as unset.
  const char* editor = host_environment("EDIT");
  if (editor == nullptr || editor[std::strspn(editor, " \t")] == '\0') editor = DEFAULT_EDITOR;
  if (std::strlen(editor) >= MENU_BUFFER_SIZE) refuse_to_start("EDIT is too long: at most 225 characters");

  std::string db_dir = database_dir_from_env();
  copy_checked(settings.db_dir, db_dir);
  copy_checked(settings.source_path, db_dir + found_name(db_dir, SOURCE_NAME));
  copy_checked(settings.error_path, db_dir + found_name(db_dir, ERROR_NAME));
  copy_checked(settings.editor, editor);

  settings.source_command_path = command_path(settings.source_path);
  settings.error_command_path = command_path(settings.error_path);
  if (!carries_as_one_word(settings.source_command_path) ||
      !carries_as_one_word(settings.error_command_path))
    refuse_to_start("DBPATH must name an existing drive and directory whose path holds no blanks, "
           "quotes or other characters a command line would split or change");

  settings.menu_text = dict.date_type[0] == 'A' ? MENU_SQUARE : MENU_ROUND;
}

}  // namespace kesta
