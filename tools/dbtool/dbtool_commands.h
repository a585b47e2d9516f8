// The check and export commands of dbtool: their options and their runs.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace kesta::dbtool {

struct check_command {
  CLI::App* app = nullptr;
  std::string path;
  bool json = false;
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

// Takes a lock of the kind on the file at `path` for the rest of the run
// (the handle stays open until dbtool ends, and the kernel gives the lock
// back then): shared for a reader, exclusive for a writer, so that no other
// program of the system changes the file while dbtool reads it, or reads or
// changes it while dbtool replaces it. Empty when taken (or when there is
// no file yet to lock); otherwise why not, "another program is using it".
std::string lock_for_run(const std::string& path, bool exclusive);

// Exit statuses: check 0 clean, 1 problems found, 2 unreadable; export 0 or 1.
int run_check(const check_command& command);
int run_export(const export_command& command);

}  // namespace kesta::dbtool
