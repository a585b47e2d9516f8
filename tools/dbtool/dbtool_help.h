// dbtool's own help: `dbtool help`, `dbtool help COMMAND`, and the answer to
// a command it does not have. The commands are read from those registered on
// the command line, so a new command is listed (and completed in the shell,
// which reads `dbtool --help`) with nothing else to change.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace kesta::dbtool {

struct help_command {
  CLI::App* app = nullptr;
  std::string command;   // empty: all of them
  bool parsed() const { return app != nullptr && app->parsed(); }
};

void add_help_command(CLI::App& dbtool, help_command& command);

// "The commands are:" and one line a command with what it does.
std::string command_list(const CLI::App& dbtool);

// When the first word of the command line is meant as a command but names
// none, the lines that say so (the list included); empty otherwise.
std::string unknown_command(const CLI::App& dbtool, int argc, const char* const argv[]);

// The help of dbtool, or of one command, on standard output: 0; a name that
// is no command: 2, said on standard error.
int run_help(const CLI::App& dbtool, const help_command& command);

}  // namespace kesta::dbtool
