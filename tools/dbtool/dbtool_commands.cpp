/*
 * Registers the check, export, sql and reindex subcommands with CLI11 and runs them. The add
 * functions bind options to the fields of a command struct, which the caller keeps alive through
 * the parse and then hands to the matching run function. The run functions turn those fields into
 * options for the checker, exporter, SQL session or hash table rebuild, say on standard error why
 * a run failed, and return the exit status. run_check and run_export take a shared lock through
 * lock_for_run before the file's contents are read.
 */
#include "dbtool/dbtool_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "check/check_report.h"
#include "check/db_check.h"
#include "export/db_export.h"
#include "postgres/pg_load.h"
#include "postgres/psql_script.h"
#include "build/db_source.h"
#include "platform/host_code_page.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"
#include "platform/host_processes.h"
#include "platform/host_terminal.h"
#include "reindex/reindex.h"
#include "reindex/reindex_report.h"
#include "sql/result_writers.h"
#include "sql/sql_session.h"

namespace kesta::dbtool {

namespace {

// 67,108,864 bytes, for run_export alone: run_reindex names kesta::PROGRESS_FILE_SIZE, a separate
// constant of the outer namespace.
constexpr std::int64_t PROGRESS_FILE_SIZE = 64LL << 20;   // smaller files export in a moment

// A code page that --encoding names: empty, or why it is refused.
std::string encoding_fault(const std::string& name) {
  // The page loaded here is thrown away; only success counts. CLI11 takes an empty string from a
  // check as a pass and any other as the error text.
  host_code_page page;
  std::string reason;
  return host_load_code_page(name.c_str(), page, reason) ? "" : name + ": " + reason;
}

}  // namespace

void add_check_command(CLI::App& dbtool, check_command& c) {
  // CLI11 keeps references to the fields of `c` and writes them during the parse, so `c` must stay
  // at the same address until then.
  c.app = dbtool.add_subcommand("check", "Check FILE.db, and upasswd and field.idx beside it");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_flag("--json", c.json, "Write the findings as one JSON object");
  c.app->add_option("--max-problems", c.max_problems,
                    "Name at most N problems, then count the rest (default 100; 0: all)")
      ->check(CLI::NonNegativeNumber);
}

void add_export_command(CLI::App& dbtool, export_command& c) {
  c.app = dbtool.add_subcommand(
      "export", "Write the records in use of FILE.db as CSV, JSON, JSON lines, a SQLite database or into PostgreSQL");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_option("out", c.out,
                    "the SQLite database (--format sqlite) or psql script (--format postgres) to write; - is standard output");
  // An empty name is refused because run_export passes c.type on as it is, and there an empty type
  // is the same as no --type at all.
  c.app->add_option("--type", c.type, "Only the record type of this name")
      ->check([](const std::string& name) { return name.empty() ? "needs a record-type name, not an empty one" : ""; });
  c.app->add_option("--format", c.format,
                    "csv (the default), json, jsonl (one object a line), sqlite or postgres (a psql script)")
      ->check(CLI::IsMember({"csv", "json", "jsonl", "sqlite", "postgres"}));
  c.app->add_option("--to", c.to, "Load into PostgreSQL: a libpq connection string or postgresql:// URI");
  c.app->add_option("--schema", c.schema, "PostgreSQL: the schema of the tables (made when missing)");
  c.app->add_flag("--replace", c.replace,
                  "Replace OUT (.sqlite, .sql), or the files of --output-dir, when there already; --to: drop and "
                  "make again tables of the export's names");
  c.app->add_option("--output-dir", c.output_dir, "CSV, JSON lines: one file a record type in this folder");
  c.app->add_flag("--bom", c.bom, "CSV: a UTF-8 byte order mark first, for spreadsheet programs");
  c.app->add_option("--encoding", c.encoding, "Code page of the file's texts (default cp437)")->check(encoding_fault);
  c.app->add_flag("--dos-glyphs", c.dos_glyphs,
                  "Bytes 0x01-0x1F and 0x7F of texts as the symbols a DOS screen showed (faces, suits, arrows)");
  c.app->add_flag("--replace-undefined", c.replace_undefined,
                  "Write U+FFFD for bytes the code page does not define (otherwise the export fails)");
  c.app->add_flag("--all", c.all, "Read-protected fields too");
}

void add_sql_command(CLI::App& dbtool, sql_command& c) {
  c.app = dbtool.add_subcommand("sql", "Run SQL on FILE.db, each record type a table (read-only)");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_option("query", c.query, "SQL statements (default: read from standard input)");
  c.app->add_option("--format", c.format, "csv (the default), json or table")
      ->check(CLI::IsMember({"csv", "json", "table"}));
  c.app->add_option("--encoding", c.encoding, "Code page of the files' texts (default cp437)")->check(encoding_fault);
  c.app->add_flag("--all", c.all, "Read-protected fields too");
  // A vector option would otherwise take the words after it as more values; with extra arguments
  // off, `--attach a=b.db main.db` leaves main.db to be the file.
  c.app->add_option("--attach", c.attach, "NAME=FILE.db: the record types of FILE.db as tables NAME.TYPE")
      ->allow_extra_args(false)
      ->check([](const std::string& a) {
        // Splits at the first '=', so `a=b=c.db` is accepted with the path `b=c.db`, while `a`,
        // `=b.db` and `a=` are refused. run_sql_command relies on this and does not test for a
        // missing '='.
        std::size_t equals = a.find('=');
        return equals == std::string::npos || equals == 0 || equals + 1 == a.size() ? "needs NAME=FILE.db" : "";
      });
}

void add_reindex_command(CLI::App& dbtool, reindex_command& c) {
  c.app = dbtool.add_subcommand("reindex", "Rebuild the hash table of FILE.db from its records, in place (as IDXFIX)");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_flag("--dictionary", c.dictionary, "Also when FILE.db is the data dictionary kesta.db");
}

std::string lock_for_run(const std::string& path, bool exclusive) {
  host_path_lock lock =
      host_lock_path(path.c_str(), exclusive ? host_lock_kind::exclusive : host_lock_kind::shared);
  // Only these two results stop a run; whatever else the lock call gives counts as taken, a path
  // with no file yet included.
  if (lock.result == host_lock_result::held_elsewhere) return "another program is using it";
  if (lock.result == host_lock_result::failed) return std::string("it cannot be locked: ") + std::strerror(errno);
  return {};   // lock.handle stays open to the end of the run
}

int run_check(const check_command& c) {
  std::unique_ptr<json_check_writer> json;
  // Made before the lock is tried, so that a file in use still yields a complete JSON object
  // through finish() below.
  if (c.json) json = std::make_unique<json_check_writer>(stdout, c.path);
  // A garbage table can hold millions of problems: past the limit they are only counted.
  std::int64_t shown = 0, not_shown = 0;
  check_summary summary;
  std::string locked_out = lock_for_run(c.path, false);
  if (!locked_out.empty()) {
    summary.reason = locked_out;
  } else {
    try {
      summary = check_database(c.path, [&](const problem& p) {
        // With the limit at 100 and 103 problems, 100 are named and not_shown ends at 3. A limit
        // of 0 fails the first test, so every problem is named.
        if (c.max_problems > 0 && shown >= c.max_problems) {
          ++not_shown;
          return;
        }
        ++shown;
        if (json) json->add(p);
        else std::printf("%s\n", problem_line(c.path, p).c_str());
      });
    } catch (const std::bad_alloc&) {
      // Problems named before memory ran out are already written; only the summary starts again,
      // with this as its reason.
      summary = check_summary{};
      summary.reason = "not enough memory to check it";
    }
  }
  int status = check_status(summary);
  // Goes to standard error with --json too, so standard output holds nothing but the JSON object.
  if (!summary.readable) std::fprintf(stderr, "dbtool: cannot read %s: %s\n", c.path.c_str(), summary.reason.c_str());
  if (json) {
    json->finish(summary, status, not_shown);
  } else {
    if (not_shown > 0)
      std::printf("%s: %lld more problem%s not shown (--max-problems %lld)\n", c.path.c_str(),
                  static_cast<long long>(not_shown), not_shown == 1 ? "" : "s",
                  static_cast<long long>(c.max_problems));
    if (summary.readable) std::printf("%s\n", summary_line(c.path, summary).c_str());
  }
  return status;
}

namespace {

// What the export's options cannot mean together; empty when they fit.
std::string export_usage_fault(const export_command& c) {
  // c.format is "csv" by default, so the count tells a --format that was typed from one that was
  // not: plain --to is fine, `--to ... --format csv` is a contradiction.
  if (!c.to.empty() && c.app->count("--format") > 0 && c.format != "postgres")
    return "--to loads into PostgreSQL; --format " + c.format + " is written elsewhere";
  if (!c.schema.empty() && c.format != "postgres" && c.to.empty()) return "--schema is for PostgreSQL";
  // PostgreSQL and SQLite each return from their own branch, so the tests at the end see only csv,
  // json and jsonl.
  if (c.format == "postgres" || !c.to.empty()) {
    if (!c.to.empty() && !c.out.empty()) return "--to loads into a server; OUT is for a psql script";
    if (!c.output_dir.empty()) return "--output-dir is for CSV and JSON lines";
    if (c.bom) return "--bom is for CSV";
    return "";
  }
  if (c.format == "sqlite") {
    if (c.out.empty()) return "--format sqlite needs OUT.sqlite, the database to write, after FILE.db";
    if (c.out == "-") return "a SQLite database is a file, not a stream: name a file for OUT, not -";
    if (!c.output_dir.empty()) return "--output-dir is for CSV; --format sqlite writes one database";
    return "";
  }
  // "-" passes for the stream formats, since it means the standard output they use anyway.
  if (!c.out.empty() && c.out != "-") return "OUT is for --format sqlite; CSV and JSON go to standard output";
  if (!c.output_dir.empty() && c.format == "json") return "--output-dir is for CSV and JSON lines; JSON holds every record type";
  if (c.bom && c.format != "csv") return "--bom is for CSV";
  return "";
}

}  // namespace

int run_export(const export_command& c) {
  // Checked before the file is looked at or locked, so a usage error gives 2 whatever state the
  // file is in.
  if (std::string fault = export_usage_fault(c); !fault.empty()) {
    std::fprintf(stderr, "dbtool: %s\n%s", fault.c_str(), c.app->help().c_str());
    return 2;
  }
  export_options options;
  options.type = c.type;
  // --to alone leaves c.format at "csv" and becomes postgres through the last test. The names
  // tested before it cannot hide a --to, as export_usage_fault has refused those pairs.
  options.format = c.format == "json"     ? export_format::json
                   : c.format == "jsonl"  ? export_format::jsonl
                   : c.format == "sqlite" ? export_format::sqlite
                   : c.format == "postgres" || !c.to.empty() ? export_format::postgres
                                                             : export_format::csv;
  if (!c.to.empty()) {
    // The writer gets its own copy of the target; the script writer below holds `c` by reference
    // instead, which works because export_database runs before this function returns.
    pg_target target{c.to, c.schema, c.replace};
    options.writer = [target](const host_code_page& page) { return pg_load_writer(page, target); };
  } else if (options.format == export_format::postgres) {
    options.writer = [&c](const host_code_page& page) {
      return psql_script_writer(page, c.schema, stdout, c.out == "-" ? "" : c.out, c.replace);
    };
  }
  options.bom = c.bom;
  options.all = c.all;
  options.encoding = c.encoding;
  options.dos_glyphs = c.dos_glyphs;
  options.replace_undefined = c.replace_undefined;
  // An empty output stands for standard output from here on, and rows_to_stdout below depends on
  // it.
  options.output = c.out == "-" ? "" : c.out;
  options.output_dir = c.output_dir;
  options.replace = c.replace;
  host_file_status status;
  // status is filled only when the call returns 0, so its size must not be read unless `sized` is
  // true.
  bool sized = host_native_status(c.path.c_str(), &status) == 0 && status.type == host_file_type::plain;
  // The progress line goes to a person, and never into the rows they watch.
  bool rows_to_stdout = options.format != export_format::sqlite && options.output_dir.empty() && c.to.empty() &&
                        options.output.empty();
  // `dbtool export big.db > rows.csv` shows progress, as the rows go elsewhere; without the
  // redirection both streams are one terminal and the line is left out.
  bool show_progress = host_is_terminal(2) && !(rows_to_stdout && host_same_terminal(1, 2)) && sized &&
                       status.size >= PROGRESS_FILE_SIZE;
  int shown = -1;
  // Ends a half-drawn progress line so that a message starts on a line of its own. At 100 the
  // newline is already out. Setting shown back to -1 makes the next progress call draw again, even
  // at the same percentage.
  auto end_progress_line = [&] {
    if (shown >= 0 && shown < 100) std::fputc('\n', stderr);
    shown = -1;
  };
  if (show_progress)
    options.progress = [&](std::int64_t done, std::int64_t total) {
      // Rounded down, so 2 of 3 bytes is 66 and 100 appears only when done reaches total, together
      // with the newline. A total of 0 counts as finished and avoids a division by zero.
      int percent = total > 0 ? static_cast<int>(100 * done / total) : 100;
      // Called far more often than the number changes; a repeated percentage writes nothing.
      if (percent == shown) return;
      shown = percent;
      std::fprintf(stderr, "\rdbtool export: %d%%%s", percent, done >= total ? "\n" : "");
    };
  std::string locked_out = lock_for_run(c.path, false);
  if (!locked_out.empty()) {
    std::fprintf(stderr, "dbtool: cannot read %s: %s\n", c.path.c_str(), locked_out.c_str());
    return 1;
  }
  options.warn = [&](const std::string& warning) {
    end_progress_line();
    std::fprintf(stderr, "dbtool: warning: %s: %s\n", c.path.c_str(), warning.c_str());
  };
  // Files are written under hidden names: from here the interrupt and quit
  // keys, SIGTERM and SIGHUP stop the export between its rows, with those
  // removed and whatever stood at the output as it was.
  struct stopped {
    int number;
  };
  // With rows on standard output there is no hidden file to remove, so signals keep their usual
  // effect and simply end the program.
  if (!rows_to_stdout) {
    host_hold_signals();
    options.between_rows = [] {
      // The exception unwinds export_database, which lets its cleanup run. `stopped` has no base
      // class, so a handler for std::exception on the way does not catch it.
      if (int number = host_pending_signal()) throw stopped{number};
    };
  }
  try {
    export_database(c.path, options, stdout);
  } catch (const stopped& stop) {
    end_progress_line();
    std::fprintf(stderr, "dbtool: export stopped by signal %d; nothing was written or replaced\n", stop.number);
    // The shell convention for a run ended by a signal: SIGINT, number 2, gives 130.
    return 128 + stop.number;
  } catch (const source_error& e) {
    end_progress_line();
    std::fprintf(stderr, "dbtool: %s\n", e.what());
    if (std::ferror(stdout)) host_output_failure_said();
    return 1;
  } catch (const std::bad_alloc&) {
    end_progress_line();
    std::fprintf(stderr, "dbtool: not enough memory to export %s\n", c.path.c_str());
    return 1;
  }
  return 0;
}

int run_reindex(const reindex_command& c) {
  // Prints the line and returns 1, so a failing step can be written as one return statement.
  auto fail = [](const std::string& line) {
    std::fprintf(stderr, "dbtool: %s\n", line.c_str());
    return 1;
  };
  if (!c.dictionary && names_dictionary_database(c.path))
    return fail(c.path + " is the data dictionary: rebuild its hash table only with dbtool reindex --dictionary");
  host_file_status status;
  if (host_native_status(c.path.c_str(), &status) != 0)
    return fail("cannot open " + c.path + ": " + std::strerror(errno));
  // Tested before the open, so a folder or a device is refused with a clear reason and never
  // opened for writing.
  if (status.type != host_file_type::plain) return fail("cannot open " + c.path + ": it is not a plain file");
  // Read and write on the existing file, without create or truncate flags: the table is rebuilt in
  // place and the records must stay.
  const int handle = host_open_native(c.path.c_str(), HOST_O_RDWR | HOST_O_BINARY, 0);
  if (handle < 0) return fail("cannot open " + c.path + " for writing: " + std::strerror(errno));

  reindex_options options;
  reindex_progress progress(stderr, "dbtool reindex");
  if (host_is_terminal(2) && status.size >= kesta::PROGRESS_FILE_SIZE)
    options.progress = [&](reindex_stage stage, std::int64_t done, std::int64_t total) {
      progress.show(stage, done, total);
    };
  const reindex_result result = reindex_file(handle, options);
  // Must come before any report line, which would otherwise land on the progress display.
  progress.finish();
  const std::string line = reindex_report(result, c.path, "dbtool reindex " + c.path);
  if (result.status == reindex_status::stopped) {
    fail(line);
    // Flushed before the signals are released, because a pending one may end the program inside
    // that call and the line would be lost. The return after it is reached only if the signal does
    // not end the program.
    std::fflush(stderr);
    host_release_signals();   // the signal ends the program now
    return 1;
  }
  if (!reindex_succeeded(result)) return fail(line);
  host_close(handle);
  std::printf("%s\n", line.c_str());
  return 0;   // main checks that the line got out
}

namespace {

// The statements of standard input, up to a limit: SQL text is small, a
// stream without end is refused.
constexpr std::size_t SQL_INPUT_LIMIT = std::size_t{64} << 20;

std::string statements_from_input() {
  std::string text;
  char piece[65536];
  // fread gives 0 both at the end of input and on an error; the ferror test after the loop tells
  // them apart, so statements cut short by a read error are not run.
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, stdin)) > 0;) {
    // Tested before the append, so text never grows past the limit: exactly 67,108,864 bytes pass,
    // one more is refused.
    if (text.size() + got > SQL_INPUT_LIMIT)
      throw source_error("the statements on standard input pass 64 MiB; give them as a file of less");
    text.append(piece, got);
  }
  if (std::ferror(stdin)) throw source_error(std::string("cannot read standard input: ") + std::strerror(errno));
  return text;
}

}  // namespace

int run_sql_command(const sql_command& c) {
  sql_session_options options;
  options.file = c.path;
  options.encoding = c.encoding;
  options.all = c.all;
  for (const std::string& a : c.attach) {
    std::size_t equals = a.find('=');
    // `old=archive.db` becomes the pair "old" and "archive.db".
    options.attached.emplace_back(a.substr(0, equals), a.substr(equals + 1));
  }
  result_format format = c.format == "json" ? result_format::json : c.format == "table" ? result_format::table
                                                                                      : result_format::csv;
  try {
    // Asks whether a query was given, not whether it is empty: an explicit "" is run as it is
    // instead of waiting on standard input. Reading is inside the try because
    // statements_from_input throws source_error.
    std::string statements = c.app->count("query") > 0 ? c.query : statements_from_input();
    std::unique_ptr<result_writer> out = make_result_writer(format, stdout);
    run_sql(options, statements, *out);
  } catch (const source_error& e) {
    // Puts the rows already produced ahead of the error line when both streams go to one place,
    // and brings out a write failure still in the buffer before ferror is asked.
    std::fflush(stdout);
    std::fprintf(stderr, "dbtool: %s\n", e.what());
    if (std::ferror(stdout)) host_output_failure_said();
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "dbtool: not enough memory for the statements on %s\n", c.path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kesta::dbtool
