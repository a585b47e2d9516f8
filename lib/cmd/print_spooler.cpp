// The print command gets only the bare file name and runs where the file is.
#include "cmd/print_spooler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/command_runner.h"
#include "cmd/wild_match.h"
#include "core/locations.h"
#include "platform/host_environment.h"

namespace kesta {
namespace {

constexpr char DRIVE_PATTERN[] = "[a-zA-Z]:*";
constexpr char DEFAULT_SPOOLER[] = "PRINT";

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

const char* env_or(const char* name, const char* fallback) {
  const char* value = host_environment(name);
  return value != nullptr ? value : fallback;
}

// Position of the last separator that is not the first character, or npos.
std::size_t last_separator(const std::string& path) {
  for (std::size_t at = path.size(); at > 1; --at)
    if (is_path_separator(path[at - 1])) return at - 1;
  return std::string::npos;
}

}  // namespace

const char* spooler_command() {
  // An empty one would leave the file's name as the command.
  const char* spooler = host_environment("SPOOLER");
  return spooler != nullptr && spooler[0] != '\0' ? spooler : DEFAULT_SPOOLER;
}

int spool_file(const char* path, int* status) {
  if (path == nullptr) return 0;
  // The first spool of the run may be what fills the start location.
  dir_save local_save;
  const dir_save* save = &local_save;
  if (!start_dir.saved) {
    save_dir(&start_dir.location);
    start_dir.saved = true;
    save = &start_dir.location;
  } else {
    save_dir(&local_save);
  }

  std::string rest = path;
  bool drive_given = false;
  // The file's drive keeps its own directory, put back after printing.
  dir_save drive_dir;
  if (wild_match(path, DRIVE_PATTERN)) {
    drive_given = true;
    int letter = path[0] | 0x20;
    if (select_drive(letter) != letter) return 0;
    rest.erase(0, 2);
    save_dir(&drive_dir);
  }

  std::string name;
  std::size_t cut = last_separator(rest);
  if (cut != std::string::npos) {
    if (change_dir(rest.substr(0, cut).c_str()) != 0) {
      restore_dir(save);
      return 0;
    }
    name = rest.substr(cut + 1);
  } else {
    // A file in the root is printed from the drive's current directory.
    name = !rest.empty() && is_path_separator(rest[0]) ? rest.substr(1) : rest;
  }

  std::string line = spooler_command();
  line += ' ';
  line += name;
  line += ' ';
  line += env_or("SPOOLDEV", "");
  int result = run_shell(line.c_str());
  if (status != nullptr) *status = result;

  if (drive_given) restore_dir(&drive_dir);
  restore_dir(save);
  return 1;
}

}  // namespace kesta
