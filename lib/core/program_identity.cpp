// The program's name in the log, and the common -version and --help options.
#include <cstdio>
#include <cstring>

#include "core/reporting.h"

namespace kesta {

char program_name[15] = "unknown       ";

void set_program_name(const char* name) {
  if (name == nullptr) return;
  constexpr std::size_t room = sizeof program_name - 1;
  std::size_t length = std::strlen(name);
  // A long name keeps its end, where the distinguishing part usually is.
  const char* kept = length > room ? name + (length - room) : name;
  std::size_t copied = length > room ? room : length;
  std::memcpy(program_name, kept, copied);
  program_name[copied] = '\0';
}

namespace {

bool only_argument_is(int argc, const char* const argv[], const char* option) {
  return argc == 2 && argv != nullptr && argv[1] != nullptr && std::strcmp(argv[1], option) == 0;
}

}  // namespace

void check_version_option(int argc, const char* const argv[]) {
  // The old form, and the one every Linux program answers.
  if (!only_argument_is(argc, argv, "-version") && !only_argument_is(argc, argv, "--version")) return;
  std::printf("%s %s %s %s %s\n", "3.2-860623", "KARNLCK", "", "", "MULTI-USR 01");
  terminate(0);
}

void check_help_option(int argc, const char* const argv[], const char* usage) {
  if (!only_argument_is(argc, argv, "--help")) return;
  std::fputs(usage, stdout);
  terminate(0);
}

}  // namespace kesta
