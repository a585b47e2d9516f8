// dbtool check: the input is the database file and, after each separator
// line "--kesta-companion--", upasswd and then field.idx, written beside it
// (a part the input does not have is no file). Every problem must name
// what it is; the summary must agree with the problems reported; the report
// goes out in lines and in JSON, and the JSON must parse; read again in
// small windows, the findings are the same.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/check_report.h"
#include "check/db_check.h"
#include "fuzz_input.h"

namespace {

using namespace kesta::dbtool;

constexpr std::string_view SEPARATOR = "\n--kesta-companion--\n";
const char* const parts[] = {"file.db", "upasswd", "field.idx"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const char* name : parts) std::filesystem::remove(kesta_fuzz::scratch() / name);
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t end = i < 2 ? input.find(SEPARATOR) : std::string_view::npos;
    std::string_view part = input.substr(0, end);
    kesta_fuzz::write_scratch(parts[i], part.data(), part.size());
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + SEPARATOR.size());
  }
  const std::string path = (kesta_fuzz::scratch() / "file.db").string();
  const std::string report_path = (kesta_fuzz::scratch() / "report.json").string();
  std::FILE* report = std::fopen(report_path.c_str(), "w");
  if (report == nullptr) kesta_fuzz::check_failed("cannot write the report");
  json_check_writer json(report, path);
  std::int64_t reported = 0;
  std::vector<std::string> lines;
  check_summary summary = check_database(path, [&](const problem& p) {
    ++reported;
    lines.push_back(problem_line(path, p));
    json.add(p);
    if (p.kind.empty() || p.message.empty()) kesta_fuzz::check_failed("a problem without a name or words");
    if (!p.file.empty() && p.file != "upasswd" && p.file != "field.idx")
      kesta_fuzz::check_failed("a problem in a file the check does not read");
  });
  if (summary.readable && summary.problems != reported)
    kesta_fuzz::check_failed("the summary counts other problems than were reported");
  if (!summary.readable && summary.reason.empty())
    kesta_fuzz::check_failed("an unreadable file without its reason");
  // Read in small windows, the descriptions kept by rank: the same findings.
  std::vector<std::string> again;
  check_database(path, [&](const problem& p) { again.push_back(problem_line(path, p)); }, {40, true});
  if (again != lines) kesta_fuzz::check_failed("the findings depend on how the named records are read");
  summary_line(path, summary);
  json.finish(summary, check_status(summary));
  std::fclose(report);
  std::ifstream written(report_path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  if (!nlohmann::json::accept(text)) kesta_fuzz::check_failed("the JSON report does not parse");
  return 0;
}
