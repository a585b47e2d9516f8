// The check and export commands of dbtool: their options and their runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "export/db_export.h"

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
  std::string path, out, type, format = "csv", output_dir, encoding = DEFAULT_ENCODING;
  std::string to, schema;   // PostgreSQL: the server and the schema of the tables
  bool all = false, bom = false, replace = false, dos_glyphs = false, replace_undefined = false;
  bool parsed() const { return app != nullptr && app->parsed(); }
};

struct sql_command {
  CLI::App* app = nullptr;
  std::string path, query, format = "csv", encoding = DEFAULT_ENCODING;
  std::vector<std::string> attach;   // NAME=FILE.db
  bool all = false;
  bool parsed() const { return app != nullptr && app->parsed(); }
};

struct reindex_command {
  CLI::App* app = nullptr;
  std::string path;
  bool dictionary = false;
  bool parsed() const { return app != nullptr && app->parsed(); }
};

void add_check_command(CLI::App& dbtool, check_command& command);
void add_export_command(CLI::App& dbtool, export_command& command);
void add_reindex_command(CLI::App& dbtool, reindex_command& command);
void add_sql_command(CLI::App& dbtool, sql_command& command);

// Takes a lock of the kind on the file at `path` for the rest of the run
// (the handle stays open until dbtool ends, and the kernel gives the lock
// back then): shared for a reader, exclusive for a writer, so that no other
// program of the system changes the file while dbtool reads it, or reads or
// changes it while dbtool replaces it. Empty when taken (or when there is
// no file yet to lock); otherwise why not, "another program is using it".
std::string lock_for_run(const std::string& path, bool exclusive);

// Exit statuses: check 0 clean, 1 problems found, 2 unreadable; export and
// reindex 0 or 1.
int run_check(const check_command& command);
int run_export(const export_command& command);
int run_reindex(const reindex_command& command);
// sql: 0, or 1 with SQLite's message (or the file's fault) on one line.
int run_sql_command(const sql_command& command);

}  // namespace kesta::dbtool
