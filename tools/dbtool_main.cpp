// dbtool: builds database files from JSON sources and dumps them back.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "db_create.h"
#include "dbtool_commands.h"

// Parses the command line and hands control to one command. The check and export commands return
// their own exit status, while create and dump run inside a try block that turns a source_error
// into a message on stderr and status 1.
int main(int argc, char** argv) {
  CLI::App app{"Builds database files from readable JSON sources and dumps them back."};
  // Exactly one subcommand has to be given, which is why the last else branch can take dump for
  // granted.
  app.require_subcommand(1);

  std::string source_path, out_path, dump_path;
  CLI::App* create = app.add_subcommand("create", "Build OUT.db (and its companions) from SOURCE.json");
  create->add_option("source", source_path, "JSON source")->required();
  create->add_option("out", out_path, "database file to write")->required();
  CLI::App* dump = app.add_subcommand("dump", "Print FILE.db as a JSON source");
  dump->add_option("file", dump_path, "database file")->required();

  kesta::dbtool::check_command check;
  kesta::dbtool::add_check_command(app, check);
  kesta::dbtool::export_command exporting;
  kesta::dbtool::add_export_command(app, exporting);

  CLI11_PARSE(app, argc, argv);
  if (check.parsed()) return kesta::dbtool::run_check(check);
  if (exporting.parsed()) return kesta::dbtool::run_export(exporting);

  try {
    if (create->parsed()) {
      std::FILE* in = std::fopen(source_path.c_str(), "rb");
      if (in == nullptr) throw kesta::dbtool::source_error("cannot read " + source_path);
      std::string text;
      char chunk[4096];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
      std::fclose(in);
      kesta::dbtool::create_database(text, out_path);
    } else {
      // The whole text is built before the first byte goes out, so a dump that throws leaves
      // stdout empty.
      std::fputs(kesta::dbtool::dump_database(dump_path).c_str(), stdout);
    }
  } catch (const kesta::dbtool::source_error& e) {
    std::fprintf(stderr, "dbtool: %s\n", e.what());
    return 1;
  }
  return 0;
}
