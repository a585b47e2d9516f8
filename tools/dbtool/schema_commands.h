// dbtool schema and dbtool types: a file's tables as SQL, and its record
// types as lines (or JSON) for scripts.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace kesta::dbtool {

struct schema_command {
  CLI::App* app = nullptr;
  std::string path, dialect = "sqlite", type, encoding;
  bool all = false;
  bool parsed() const { return app != nullptr && app->parsed(); }
};

struct types_command {
  CLI::App* app = nullptr;
  std::string path, encoding;
  bool json = false;
  bool parsed() const { return app != nullptr && app->parsed(); }
};

void add_schema_command(CLI::App& dbtool, schema_command& command);
void add_types_command(CLI::App& dbtool, types_command& command);

// Exit status 0, or 1 with one line on standard error.
int run_schema(const schema_command& command);
int run_types(const types_command& command);

}  // namespace kesta::dbtool
