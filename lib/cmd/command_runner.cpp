// Children run while the caller waits; the drive and directory are put back
// around each one, so a child that moves does not move the caller.
#include "cmd/command_runner.h"

#include <cstring>
#include <string>

#include "cmd/wild_match.h"
#include "platform/host_paths.h"
#include "platform/host_processes.h"

namespace kesta {

dir_save child_dir;

namespace {

bool from_interpreter = false;

constexpr char BATCH_PATTERN[] = "*.[Bb][Aa][Tt]";
constexpr char DRIVE_PATTERN[] = "[a-zA-Z]:*";

// Words are separated by blanks and tabs; a run of them counts as one.
bool is_separator(char c) { return c == ' ' || c == '\t'; }

int count_words(const char* line) {
  int words = 0;
  bool in_word = false;
  for (; *line != '\0'; ++line) {
    bool separator = is_separator(*line);
    if (!separator && !in_word) ++words;
    in_word = !separator;
  }
  return words;
}

// Splits in place; `argv` has room for the words and the closing null.
void split_words(char* line, char* argv[]) {
  int count = 0;
  while (*line != '\0') {
    while (is_separator(*line)) *line++ = '\0';
    if (*line == '\0') break;
    argv[count++] = line;
    while (*line != '\0' && !is_separator(*line)) ++line;
  }
  argv[count] = nullptr;
}

// The host form of a program's name. One named from a drive or the root is
// never searched for: it stands for that host place. Backslashes elsewhere
// in the name separate directories, as everywhere in the system. Empty for a
// drive that does not exist.
std::string program_in_host_form(const std::string& name) {
  if (name[0] == '\\' || wild_match(name.c_str(), DRIVE_PATTERN)) return host_path_from(name.c_str());
  std::string program = name;
  for (char& c : program)
    if (c == '\\') c = '/';
  return program;
}

// The interpreter is a Linux program and takes "\" as part of a name: the
// first word of its line, the program or batch file to run, is written in
// host form too. The rest of the line is the caller's.
std::string with_first_word_in_host_form(const std::string& line) {
  std::size_t start = 0;
  while (start < line.size() && is_separator(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !is_separator(line[end])) ++end;
  if (start == end) return line;
  std::string program = program_in_host_form(line.substr(start, end - start));
  if (program.empty()) return line;  // no such drive: the interpreter says so
  return line.substr(0, start) + program + line.substr(end);
}

int start_direct(char* const argv[]) {
  std::string program = program_in_host_form(argv[0]);
  if (program.empty()) return -1;  // no such drive
  save_dir(&child_dir);
  int status = host_spawn(program.c_str(), argv);
  restore_dir(&child_dir);
  return status;
}

}  // namespace

bool last_status_from_interpreter() { return from_interpreter; }

int run_command(char* command_line) {
  from_interpreter = false;
  if (command_line == nullptr || std::strlen(command_line) > COMMAND_LINE_MAX) return -1;
  int words = count_words(command_line);
  if (words == 0 || words > COMMAND_WORDS_MAX) return -1;

  // The interpreter gets the line as the caller wrote it.
  char copy[COMMAND_LINE_MAX + 1];
  std::strcpy(copy, command_line);

  char* argv[COMMAND_WORDS_MAX + 1];
  split_words(command_line, argv);

  if (!wild_match(argv[0], BATCH_PATTERN)) {
    int status = start_direct(argv);
    if (status != -1) return status;
  }
  return run_shell(copy);
}

int run_shell(const char* command_line) {
  from_interpreter = false;
  if (command_line == nullptr) return -1;
  std::size_t length = std::strlen(command_line);
  while (length > 0 && command_line[length - 1] == ' ') --length;
  // The tail is " /c ", the line and one blank, in at most 128 bytes.
  if (length > SHELL_LINE_MAX) return -1;
  std::string line = with_first_word_in_host_form(std::string(command_line, length));
  line += ' ';

  save_dir(&child_dir);
  int status = host_run_interpreter(line.c_str());
  restore_dir(&child_dir);
  from_interpreter = status != -1;
  return status;
}

}  // namespace kesta
