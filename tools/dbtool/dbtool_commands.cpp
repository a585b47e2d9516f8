#include "dbtool/dbtool_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "check/check_report.h"
#include "check/db_check.h"
#include "export/db_export.h"
#include "build/db_source.h"
#include "platform/host_locks.h"
#include "platform/host_output.h"
#include "platform/host_terminal.h"

namespace kesta::dbtool {

namespace {

constexpr std::int64_t PROGRESS_FILE_SIZE = 64LL << 20;   // smaller files export in a moment

}  // namespace

void add_check_command(CLI::App& dbtool, check_command& c) {
  c.app = dbtool.add_subcommand("check", "Check FILE.db, and upasswd and field.idx beside it");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_flag("--json", c.json, "Write the findings as one JSON object");
}

void add_export_command(CLI::App& dbtool, export_command& c) {
  c.app = dbtool.add_subcommand("export", "Write the records in use of FILE.db as CSV or JSON");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_option("--type", c.type, "Only the record type of this name");
  c.app->add_option("--format", c.format, "csv (the default) or json")->check(CLI::IsMember({"csv", "json"}));
  c.app->add_flag("--all", c.all, "Read-protected fields too");
}

std::string lock_for_run(const std::string& path, bool exclusive) {
  host_path_lock lock =
      host_lock_path(path.c_str(), exclusive ? host_lock_kind::exclusive : host_lock_kind::shared);
  if (lock.result == host_lock_result::held_elsewhere) return "another program is using it";
  if (lock.result == host_lock_result::failed) return std::string("it cannot be locked: ") + std::strerror(errno);
  return {};   // lock.handle stays open to the end of the run
}

int run_check(const check_command& c) {
  std::unique_ptr<json_check_writer> json;
  if (c.json) json = std::make_unique<json_check_writer>(stdout, c.path);
  check_summary summary;
  std::string locked_out = lock_for_run(c.path, false);
  if (!locked_out.empty()) {
    summary.reason = locked_out;
  } else {
    try {
      summary = check_database(c.path, [&](const problem& p) {
        if (json) json->add(p);
        else std::printf("%s\n", problem_line(c.path, p).c_str());
      });
    } catch (const std::bad_alloc&) {
      summary = check_summary{};
      summary.reason = "not enough memory to check it";
    }
  }
  int status = check_status(summary);
  if (!summary.readable) std::fprintf(stderr, "dbtool: cannot read %s: %s\n", c.path.c_str(), summary.reason.c_str());
  if (json) json->finish(summary, status);
  else if (summary.readable) std::printf("%s\n", summary_line(c.path, summary).c_str());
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
  std::string locked_out = lock_for_run(c.path, false);
  if (!locked_out.empty()) {
    std::fprintf(stderr, "dbtool: %s: %s\n", c.path.c_str(), locked_out.c_str());
    return 1;
  }
  try {
    export_database(c.path, options, stdout);
  } catch (const source_error& e) {
    if (shown >= 0 && shown < 100) std::fputc('\n', stderr);   // end the progress line first
    std::fprintf(stderr, "dbtool: %s\n", e.what());
    if (std::ferror(stdout)) host_output_failure_said();
    return 1;
  } catch (const std::bad_alloc&) {
    if (shown >= 0 && shown < 100) std::fputc('\n', stderr);
    std::fprintf(stderr, "dbtool: not enough memory to export %s\n", c.path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kesta::dbtool
