// The check and export commands of dbtool: their options and their runs.
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

namespace kesta::dbtool {

struct check_command {
  CLI::App* app = nullptr;
  std::string path;
  bool json = false;
  std::int64_t max_problems = 100;   // 0: all of them
  bool parsed() const { return app != nullptr && app->parsed(); }
};

struct export_command {
  CLI::App* app = nullptr;
  std::string path, type, format = "csv";
  bool all = false;
  bool parsed() const { return app != nullptr && app->parsed(); }
};

void add_check_command(CLI::App& dbtool, check_command& command);
void add_export_command(CLI::App& dbtool, export_command& command);

// Exit statuses: check 0 clean, 1 problems found, 2 unreadable; export 0 or 1.
int run_check(const check_command& command);
int run_export(const export_command& command);

}  // namespace kesta::dbtool
