// core_probe [options] action [arguments]: runs one core service the way a
// program's main entry would. Options, in any order before the action:
//   --name=NAME      set_program_name(NAME)
//   --chdir=PATH     change_dir(PATH)
//   --drive=LETTER   select_drive(LETTER)
//   --stream=PATH    fopen_registered(PATH, "w") and "data\n" left unflushed
//   --late=FILE      at exit, write "late\n" to standard error and record in
//                    FILE the working directory and whether handle 2 is open
// Actions: error NOTES STATUS | uerror NOTES STATUS | dbherr NOTES |
//          terminate CODE. "-version", "--version" and "--help" are answered
//          before anything else.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/locations.h"
#include "core/reporting.h"
#include "core/search_path.h"

namespace {

std::string late_file;

void write_late() {
  // Standard error is unbuffered: a closed handle fails the write at once.
  bool open = std::fputs("late\n", stderr) != EOF;
  std::error_code failure;
  std::string where = std::filesystem::current_path(failure).string();
  if (std::FILE* out = std::fopen(late_file.c_str(), "w")) {
    std::fprintf(out, "%s\n%s\n", where.c_str(), open ? "stderr open" : "stderr closed");
    std::fclose(out);
  }
}

bool option(const char* argument, const char* name, const char** value) {
  std::size_t length = std::strlen(name);
  if (std::strncmp(argument, name, length) != 0) return false;
  *value = argument + length;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kesta::check_version_option(argc, argv);
  kesta::check_help_option(argc, argv, "usage: core_probe [options] action [arguments]\n");
  int at = 1;
  for (; at < argc; ++at) {
    const char* value = nullptr;
    if (option(argv[at], "--name=", &value)) kesta::set_program_name(value);
    else if (option(argv[at], "--chdir=", &value)) {
      if (kesta::change_dir(value) != 0) return 43;
    } else if (option(argv[at], "--drive=", &value)) kesta::select_drive(value[0]);
    else if (option(argv[at], "--stream=", &value)) {
      std::FILE* stream = kesta::fopen_registered(value, "w", kesta::OPEN_TEXT);
      if (stream == nullptr) return 41;
      std::fputs("data\n", stream);
    } else if (option(argv[at], "--late=", &value)) {
      late_file = value;
      std::atexit(write_late);
    } else break;
  }
  if (at >= argc) return 40;
  std::string action = argv[at];
  auto argument = [&](int offset) { return at + offset < argc ? argv[at + offset] : ""; };
  if (action == "error") kesta::error(argument(1), std::atoi(argument(2)));
  if (action == "uerror") kesta::uerror(argument(1), std::atoi(argument(2)));
  if (action == "dbherr") kesta::dbherr(argument(1));
  if (action == "terminate") kesta::terminate(std::atoi(argument(1)));
  return 42;
}
