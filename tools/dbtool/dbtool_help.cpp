/*
 * Answers help requests and mistyped commands in two phases. unknown_command looks at the raw
 * words before CLI11 parses them, and run_help works from the parsed help_command. Both use
 * find_command and not_a_command, so the two refusals read alike. Commands must be registered
 * before either is called, or they count as unknown.
 */
#include "dbtool/dbtool_help.h"

#include <algorithm>
#include <cstdio>

namespace kesta::dbtool {

namespace {

constexpr int USAGE_ERROR = 2;

const CLI::App* find_command(const CLI::App& dbtool, const std::string& name) {
  // The empty function selects this overload and filters nothing, so it gives all registered
  // subcommands; the call without an argument gives only those parsed, which before the parse is
  // none.
  for (const CLI::App* command : dbtool.get_subcommands(std::function<bool(const CLI::App*)>{}))
    if (command->get_name() == name) return command;
  return nullptr;
}

std::string not_a_command(const CLI::App& dbtool, const std::string& name) {
  return "dbtool: '" + name + "' is not a dbtool command\nUsage: " + dbtool.get_name() + " [OPTIONS] COMMAND ...\n" +
         command_list(dbtool) +
         "dbtool help COMMAND shows the options of one.\n";
}

}  // namespace

void add_help_command(CLI::App& dbtool, help_command& c) {
  c.app = dbtool.add_subcommand("help", "Show the commands, or the options and arguments of COMMAND");
  c.app->add_option("command", c.command, "a command of dbtool");
}

std::string command_list(const CLI::App& dbtool) {
  auto commands = dbtool.get_subcommands(std::function<bool(const CLI::App*)>{});
  std::size_t width = 0;
  for (const CLI::App* command : commands) width = std::max(width, command->get_name().size());
  std::string list = "The commands are:\n";
  for (const CLI::App* command : commands) {
    const std::string& name = command->get_name();
    // Pads names to the longest plus two spaces: with "reindex" (7) the longest, "sql" is followed
    // by 7 - 3 + 2 = 6.
    list += "  " + name + std::string(width - name.size() + 2, ' ') + command->get_description() + "\n";
  }
  return list;
}

std::string unknown_command(const CLI::App& dbtool, int argc, const char* const argv[]) {
  // dbtool's own options come before the command and start with a dash.
  if (argc < 2 || argv[1][0] == '-' || find_command(dbtool, argv[1]) != nullptr) return "";
  return not_a_command(dbtool, argv[1]);
}

int run_help(const CLI::App& dbtool, const help_command& c) {
  if (c.command.empty()) {
    // Its own formatter: help() would describe the help command, the one parsed.
    std::fputs(dbtool.get_formatter()->make_help(&dbtool, dbtool.get_name(), CLI::AppFormatMode::Normal).c_str(),
               stdout);
    return 0;
  }
  const CLI::App* command = find_command(dbtool, c.command);
  if (command == nullptr) {
    std::fputs(not_a_command(dbtool, c.command).c_str(), stderr);
    return USAGE_ERROR;
  }
  std::fputs(command->help(dbtool.get_name()).c_str(), stdout);
  return 0;
}

}  // namespace kesta::dbtool
