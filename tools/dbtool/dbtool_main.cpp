// dbtool: builds database files from JSON sources, dumps them back, checks and exports them.
//
// Exit status: 0 done, 1 a source or file fault (one line on standard
// error), 2 a usage error (the message and the usage); check and export
// have their own (dbtool_commands.h).
#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "build/db_create.h"
#include "dump/db_dump.h"
#include "dbtool/dbtool_commands.h"
#include "build/source_warnings.h"

namespace {

constexpr int FAULT = 1;
constexpr int USAGE_ERROR = 2;

int report_fault(const std::string& what) {
  std::fprintf(stderr, "dbtool: %s\n", what.c_str());
  return FAULT;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Works on database files from the outside: builds them from readable JSON sources (create),\n"
               "prints them back as such sources (dump), checks that they are intact (check) and\n"
               "writes their records out as CSV, JSON or a SQLite database (export), and rebuilds\n"
               "their hash tables from their records (reindex).",
               "dbtool"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("dbtool ") + KESTA_VERSION);

  std::string source_path, out_path, dump_path;
  CLI::App* create = app.add_subcommand("create", "Build OUT.db (and its companions) from SOURCE.json");
  create->add_option("source", source_path, "JSON source")->required();
  create->add_option("out", out_path, "database file to write")->required();
  std::string order_name = "native", index_order_name;
  create->add_option("--order", order_name, "write the numbers as a machine of this order does")
      ->check(CLI::IsMember({"native", "bytes", "words", "both"}));
  create->add_option("--index-order", index_order_name, "the order of field.idx (default: --order)")
      ->check(CLI::IsMember({"native", "bytes", "words", "both"}));
  CLI::App* dump = app.add_subcommand("dump", "Print FILE.db as a JSON source");
  dump->add_option("file", dump_path, "database file")->required();

  kesta::dbtool::check_command check;
  kesta::dbtool::add_check_command(app, check);
  kesta::dbtool::export_command exporting;
  kesta::dbtool::add_export_command(app, exporting);
  kesta::dbtool::reindex_command reindexing;
  kesta::dbtool::add_reindex_command(app, reindexing);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);   // --help, --version
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "dbtool: %s\n%s", e.what(), app.help().c_str());
    return USAGE_ERROR;
  }
  if (check.parsed()) return kesta::dbtool::run_check(check);
  if (exporting.parsed()) return kesta::dbtool::run_export(exporting);
  if (reindexing.parsed()) return kesta::dbtool::run_reindex(reindexing);

  try {
    if (create->parsed()) {
      std::string text = kesta::dbtool::read_file_text(source_path);
      auto order = *kesta::dbtool::byte_order_from(order_name);
      auto index_order =
          index_order_name.empty() ? order : *kesta::dbtool::byte_order_from(index_order_name);
      kesta::dbtool::create_database(text, out_path, order, index_order);
      for (const std::string& warning : kesta::dbtool::source_warnings(text))
        std::fprintf(stderr, "dbtool: warning: %s\n", warning.c_str());
    } else {
      std::fputs(kesta::dbtool::dump_database(dump_path).c_str(), stdout);
    }
  } catch (const kesta::dbtool::source_error& e) {
    return report_fault(e.what());
  } catch (const std::exception& e) {
    // Whatever else fails (memory, the file system) is one line too.
    return report_fault(e.what());
  }
  return 0;
}
