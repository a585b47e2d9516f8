#include "dbtool/dbtool_commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "check/check_report.h"
#include "check/db_check.h"
#include "export/db_export.h"
#include "build/db_source.h"
#include "platform/host_terminal.h"

namespace kesta::dbtool {

namespace {

constexpr std::int64_t PROGRESS_FILE_SIZE = 64LL << 20;   // smaller files export in a moment

}  // namespace

void add_check_command(CLI::App& dbtool, check_command& c) {
  c.app = dbtool.add_subcommand("check", "Check FILE.db, and upasswd and field.idx beside it");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_flag("--json", c.json, "Write the findings as one JSON object");
  c.app->add_option("--max-problems", c.max_problems,
                    "Name at most N problems, then count the rest (default 100; 0: all)")
      ->check(CLI::NonNegativeNumber);
}

void add_export_command(CLI::App& dbtool, export_command& c) {
  c.app = dbtool.add_subcommand("export", "Write the records in use of FILE.db as CSV or JSON");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_option("--type", c.type, "Only the record type of this name");
  c.app->add_option("--format", c.format, "csv (the default) or json")->check(CLI::IsMember({"csv", "json"}));
  c.app->add_flag("--all", c.all, "Read-protected fields too");
}

int run_check(const check_command& c) {
  std::unique_ptr<json_check_writer> json;
  if (c.json) json = std::make_unique<json_check_writer>(stdout, c.path);
  // A garbage table can hold millions of problems: past the limit they are only counted.
  std::int64_t shown = 0, not_shown = 0;
  check_summary summary = check_database(c.path, [&](const problem& p) {
    if (c.max_problems > 0 && shown >= c.max_problems) {
      ++not_shown;
      return;
    }
    ++shown;
    if (json) json->add(p);
    else std::printf("%s\n", problem_line(c.path, p).c_str());
  });
  int status = check_status(summary);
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
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "dbtool: cannot write the findings\n");
    return 2;
  }
  return status;
}

int run_export(const export_command& c) {
  export_options options;
  options.type = c.type;
  options.format = c.format == "json" ? export_format::json : export_format::csv;
  options.all = c.all;
  std::error_code ignored;
  auto size = std::filesystem::file_size(c.path, ignored);
  int shown = -1;
  if (host_is_terminal(2) && !ignored && static_cast<std::int64_t>(size) >= PROGRESS_FILE_SIZE)
    options.progress = [&](std::int64_t done, std::int64_t total) {
      int percent = total > 0 ? static_cast<int>(100 * done / total) : 100;
      if (percent == shown) return;
      shown = percent;
      std::fprintf(stderr, "\rdbtool export: %d%%%s", percent, done >= total ? "\n" : "");
    };
  try {
    export_database(c.path, options, stdout);
  } catch (const source_error& e) {
    if (shown >= 0 && shown < 100) std::fputc('\n', stderr);   // end the progress line first
    std::fprintf(stderr, "dbtool: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace kesta::dbtool
