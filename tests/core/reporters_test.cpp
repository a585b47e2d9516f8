// Each reporter in a process of its own: the log entry, the notice on
// standard error, and the exit status. One case runs the probe as the
// programs are built and sees the five seconds' pause; the others run the
// build without it.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "probe_runner.h"

namespace {

using kesta_test::read_text;
using kesta_test::write_text;
namespace fs = std::filesystem;

const std::string INTERNAL = "\n\rAn internal system error has occurred.  Please check the error log.\n\r";
const std::string DICTIONARY = "\n\rA data dictionary error has occurred.  Please check the error log.\n\r";

enum class Log { exists, missing, read_only };

struct Report {
  const char* name;
  std::vector<std::string> args;
  Log log;
  std::string notice;
  std::string lines;  // the entry after its date line, up to Errno
  std::string notes;
  bool paused = false;  // the probe with the real pause
};

// Names the case in test listings instead of its bytes.
void PrintTo(const Report& report, std::ostream* out) { *out << report.name; }

class reporter_test : public kesta_test::core_test, public ::testing::WithParamInterface<Report> {};

TEST_P(reporter_test, logs_tells_and_ends_with99) {
  const Report& report = GetParam();
  if (report.log != Log::missing) write_text(db() / "errlog", "");
  if (report.log == Log::read_only) {
    // Read-only along the whole search path, so that no append creates one.
    write_text(work() / "errlog", "");
    for (const fs::path& log : {db() / "errlog", work() / "errlog"})
      fs::permissions(log, fs::perms::owner_read, fs::perm_options::replace);
  }
  auto started = std::chrono::steady_clock::now();
  auto result = run_probe(report.args, report.paused ? CORE_PROBE : CORE_PROBE_QUICK);
  if (report.paused) {
    // Five changes of the seconds: four whole seconds at the least.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  }
  EXPECT_EQ(result.status, 99);
  EXPECT_EQ(result.out, "");
  if (report.log != Log::exists) {
    // No entry could be written: the reason follows the notice, so that the
    // user sees why the program ended. No log is created.
    const std::regex reason("Notes: " + report.notes + "\nErrno: -?[0-9]+\n");
    ASSERT_EQ(result.err.compare(0, report.notice.size(), report.notice), 0) << result.err;
    EXPECT_TRUE(std::regex_match(result.err.substr(report.notice.size()), reason)) << result.err;
    if (report.log == Log::missing) {
      EXPECT_FALSE(fs::exists(db() / "errlog"));
      EXPECT_FALSE(fs::exists(work() / "errlog"));
    } else {
      EXPECT_EQ(read_text(db() / "errlog"), "");
      EXPECT_EQ(read_text(work() / "errlog"), "");
    }
    return;
  }
  EXPECT_EQ(result.err, report.notice) << "with a log, the notice alone";
  const std::regex entry(
      "\r\n\\*\\*\\*\r\n\r\n[A-Z][a-z]{2} [A-Z][a-z]{2} [0-3][0-9] [0-9:]{8} [0-9]{4}\r\n\r\n" + report.lines +
      "Errno: -?[0-9]+\r\nNotes: ([^\r\n]*)\r\n");
  std::string log = read_text(db() / "errlog");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(log, parts, entry)) << log;
  EXPECT_EQ(parts[1].str(), report.notes);
}

INSTANTIATE_TEST_SUITE_P(reporters, reporter_test,
    ::testing::Values(
        Report{"error_with_default_name", {"error", "rloc", "-3"}, Log::exists, INTERNAL,
               "Program: unknown       \r\nCalling function: error\r\nOffending function: see Notes\r\n"
               "  Status: -3\r\n", "rloc"},
        Report{"uerror", {"--name=ATLOOK", "uerror", "illegal field 9", "7"}, Log::exists, INTERNAL,
               "Program: ATLOOK\r\nCalling function: uerror\r\n"
               "Offending function: user error - see Notes\r\n  Status: 7\r\n", "illegal field 9"},
        Report{"dbherr_fixed_notice", {"--name=zet", "dbherr", "Insufficient memory for data dictionary"}, Log::exists,
               DICTIONARY,
               "Program: zet\r\nCalling function: dbherr\r\n"
               "Offending function: data dictionary function - see Notes\r\n  Status: 0\r\n",
               "Insufficient memory for data dictionary", true},
        Report{"error_without_log", {"error", "put", "1"}, Log::missing, INTERNAL, "", "put"},
        Report{"dbherr_with_a_read_only_log", {"dbherr", "Unable to open data base file : file.db"},
               Log::read_only, DICTIONARY, "", "Unable to open data base file : file.db"}),
    [](const ::testing::TestParamInfo<Report>& info) { return std::string(info.param.name); });

}  // namespace
