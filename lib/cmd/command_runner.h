// Running outside programs, directly or through the command interpreter.
#pragma once

#include "core/locations.h"

namespace kesta {

// Longest command line the runner takes, and the most words it passes.
constexpr int COMMAND_LINE_MAX = 127;
constexpr int COMMAND_WORDS_MAX = 49;
// Longest line (without trailing blanks) that fits the interpreter's tail.
constexpr int SHELL_LINE_MAX = 123;

// The location saved around every child.
extern dir_save child_dir;

// Whether the status of the latest run_command or run_shell came from the
// command interpreter (which answers 127 for a program it cannot find and
// 126 for one it cannot execute) rather than from the program itself.
bool last_status_from_interpreter();

// Runs `command_line` and waits. A first word naming a batch file, or a
// program that cannot be started directly, goes to the interpreter. Splits the
// caller's buffer in place. Returns the exit status, or -1 when nothing could
// be run (also for a line with no word, more than 127 characters or more than
// 49 words).
int run_command(char* command_line);

// Runs `command_line` through the interpreter and waits; -1 when the
// interpreter cannot be started or the line is too long for its tail. The
// first word goes to the interpreter in host form.
int run_shell(const char* command_line);

}  // namespace kesta
