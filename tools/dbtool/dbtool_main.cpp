// dbtool: builds database files from JSON sources, dumps them back, checks and exports them.
//
// Exit status: 0 done, 1 a source or file fault (one line on standard
// error), 2 a usage error (the message and the usage); check and export
// have their own (dbtool_commands.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "build/db_create.h"
#include "build/source_warnings.h"
#include "dump/db_dump.h"
#include "dump/kept_companions.h"
#include "dump/replace_refusal.h"
#include "dbtool/dbtool_commands.h"
#include "dbtool/schema_commands.h"
#include "dbtool/dbtool_help.h"
#include "platform/host_handles.h"
#include "platform/host_processes.h"

namespace {

constexpr int FAULT = 1;
constexpr int USAGE_ERROR = 2;

int report_fault(const std::string& what) {
  std::fprintf(stderr, "dbtool: %s\n", what.c_str());
  return FAULT;
}

struct create_request {
  std::string source, out, order = "native", index_order;
  bool replace = false;
};

int run_create(const create_request& c) {
  if (c.out == "-")
    return report_fault("a database is a file with companions, not a stream: name a file for OUT, not -");
  if (std::string companion = kesta::dbtool::reserved_name(c.out, kesta::dbtool::COMPANION_NAMES); !companion.empty())
    return report_fault("cannot write " + c.out + ": " + companion +
                        " is the name of a file create writes beside the database; name the database otherwise");
  std::string text = kesta::dbtool::read_file_text(c.source, kesta::dbtool::JSON_SOURCE_LIMIT);
  // Held before the database is looked at, through the last rename.
  std::string locked_out = kesta::dbtool::lock_for_run(c.out, true);
  if (!locked_out.empty()) return report_fault(c.out + ": " + locked_out);
  // Records are the user's data: a new source replaces them only when asked.
  if (!c.replace) {
    std::string refusal = kesta::dbtool::records_refusal(c.out, c.out, "dbtool create", "write it", true);
    if (!refusal.empty()) return report_fault(refusal + " (--replace replaces it)");
  }
  // From here dbtool finishes what it begins: an interrupt never leaves a
  // temporary file behind or a set of files half replaced.
  kesta::host_hold_signals();
  auto order = *kesta::dbtool::byte_order_from(c.order);
  auto index_order = c.index_order.empty() ? order : *kesta::dbtool::byte_order_from(c.index_order);
  kesta::dbtool::db_source made = kesta::dbtool::create_database(text, c.out, order, index_order);
  for (const std::string& warning : kesta::dbtool::source_warnings(text))
    std::fprintf(stderr, "dbtool: warning: %s\n", warning.c_str());
  for (const std::string& warning : kesta::dbtool::kept_companion_warnings(c.out, made))
    std::fprintf(stderr, "dbtool: warning: %s\n", warning.c_str());
  return 0;
}

int run_dump(const std::string& path, bool all) {
  std::string locked_out = kesta::dbtool::lock_for_run(path, false);
  if (!locked_out.empty()) return report_fault("cannot read " + path + ": " + locked_out);
  kesta::dbtool::dump_options options;
  options.all = all;
  options.warn = [&](const std::string& warning) {
    std::fprintf(stderr, "dbtool: warning: %s\n", warning.c_str());
  };
  // Written as it is read: a dump of any size takes little memory.
  kesta::dbtool::dump_database_to(path, [](const std::string& piece) {
    errno = 0;
    if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) {
      // Said now, while the reason is known (a later flush has lost it).
      int error = errno != 0 ? errno : EIO;
      kesta::host_output_failure_said();
      throw kesta::dbtool::source_error(std::string("cannot write standard output: ") + std::strerror(error));
    }
  }, options);
  return 0;
}

int run(int argc, char** argv) {
  CLI::App app{"Works on database files from the outside: builds them from readable JSON sources (create),\n"
               "prints them back as such sources (dump), checks that they are intact (check) and\n"
               "writes their records out as CSV, JSON, a SQLite database or into PostgreSQL (export),\n"
               "prints the SQL of their tables (schema) and lists their record types (types),\n"
               "rebuilds their hash tables from their records (reindex), and runs SQL on them (sql).",
               "dbtool"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("dbtool ") + KESTA_VERSION);

  create_request creating;
  std::string dump_path;
  bool dump_all = false;
  CLI::App* create = app.add_subcommand("create", "Build OUT.db (and its companions) from SOURCE.json");
  create->add_option("source", creating.source, "JSON source")->required();
  create->add_option("out", creating.out, "database file to write")->required();
  create->add_option("--order", creating.order, "write the numbers as a machine of this order does")
      ->check(CLI::IsMember({"native", "bytes", "words", "both"}));
  create->add_option("--index-order", creating.index_order, "the order of field.idx (default: --order)")
      ->check(CLI::IsMember({"native", "bytes", "words", "both"}));
  create->add_flag("--replace", creating.replace, "Replace OUT.db also when it holds records");
  CLI::App* dump = app.add_subcommand("dump", "Print FILE.db as a JSON source");
  dump->add_option("file", dump_path, "database file")->required();
  dump->add_flag("--all", dump_all, "Read-protected values too: a whole backup");

  kesta::dbtool::check_command check;
  kesta::dbtool::add_check_command(app, check);
  kesta::dbtool::export_command exporting;
  kesta::dbtool::add_export_command(app, exporting);
  kesta::dbtool::reindex_command reindexing;
  kesta::dbtool::add_reindex_command(app, reindexing);
  kesta::dbtool::sql_command querying;
  kesta::dbtool::add_sql_command(app, querying);
  kesta::dbtool::schema_command schema;
  kesta::dbtool::add_schema_command(app, schema);
  kesta::dbtool::types_command types;
  kesta::dbtool::add_types_command(app, types);
  kesta::dbtool::help_command helping;
  kesta::dbtool::add_help_command(app, helping);

  if (std::string unknown = kesta::dbtool::unknown_command(app, argc, argv); !unknown.empty()) {
    std::fputs(unknown.c_str(), stderr);
    return USAGE_ERROR;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return kesta::host_finish_output(app.exit(e));   // --help, --version
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "dbtool: %s\n%s", e.what(), app.help().c_str());
    return USAGE_ERROR;
  }
  // Whatever a command printed must have got there: a dump to a full disk
  // is no backup.
  if (check.parsed()) return kesta::host_finish_output(kesta::dbtool::run_check(check));
  if (schema.parsed()) return kesta::host_finish_output(kesta::dbtool::run_schema(schema));
  if (types.parsed()) return kesta::host_finish_output(kesta::dbtool::run_types(types));
  if (exporting.parsed()) return kesta::host_finish_output(kesta::dbtool::run_export(exporting));
  if (reindexing.parsed()) return kesta::host_finish_output(kesta::dbtool::run_reindex(reindexing));
  if (querying.parsed()) return kesta::host_finish_output(kesta::dbtool::run_sql_command(querying));
  if (helping.parsed()) return kesta::host_finish_output(kesta::dbtool::run_help(app, helping));

  int status = FAULT;
  try {
    status = create->parsed() ? run_create(creating) : run_dump(dump_path, dump_all);
  } catch (const kesta::dbtool::source_error& e) {
    status = report_fault(e.what());
  } catch (const std::bad_alloc&) {
    status = report_fault("not enough memory for " + (create->parsed() ? creating.out : dump_path));
  } catch (const std::exception& e) {
    // Whatever else fails (the file system) is one line too.
    status = report_fault(e.what());
  }
  return kesta::host_finish_output(status);
}

}  // namespace

// Set before any static object is made (those may allocate too); check
// gives its own status to a file it could not check. The C library gives a
// start-up function the command line.
__attribute__((constructor(102))) static void set_memory_exhausted_report(int argc, char** argv, char**) {
  bool check = argc > 1 && std::strcmp(argv[1], "check") == 0;
  kesta::host_set_memory_exhausted_report("dbtool: not enough memory", check ? USAGE_ERROR : FAULT);
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory that runs out before a command has begun (or while it ends, or
    // while a report of it is made): said without taking any more.
    std::fputs("dbtool: not enough memory\n", stderr);
    return FAULT;
  }
}
