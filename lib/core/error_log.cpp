// Entries of the error log errlog, appended only when the log exists.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/reporting.h"
#include "core/search_path.h"

namespace kesta {
namespace {

constexpr char LOG_SEARCH_PATH[] = "$DBPATH:";
constexpr char LOG_NAME[] = "errlog";

// The date line of an entry, with its line end: "Thu Jan 02 09:05:07 1986\n".
// Written here rather than by ctime, whose day of month has no leading zero.
void format_date(std::time_t when, char* buffer, std::size_t size) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct std::tm local{};
  std::tm* got = std::localtime(&when);
  if (got != nullptr) local = *got;
  int day = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
  int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
  std::snprintf(buffer, size, "%s %s %02d %02d:%02d:%02d %d\n", days[day], months[month],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
}

}  // namespace

int log_error(const char* calling, const char* offending, int status, int errno_value,
              const char* notes) {
  // Only a log that already exists along the path is written.
  std::FILE* probe = path_fopen(LOG_SEARCH_PATH, LOG_NAME, "r", OPEN_TEXT);
  if (probe == nullptr) return 0;
  close_stream(probe);
  std::FILE* log = path_fopen(LOG_SEARCH_PATH, LOG_NAME, "a", OPEN_TEXT);
  if (log == nullptr) return 0;

  char date[64];
  format_date(std::time(nullptr), date, sizeof date);
  std::fprintf(log, "\n***\n\n");
  std::fprintf(log, "%s\n", date);
  std::fprintf(log, "Program: %s\nCalling function: %s\nOffending function: %s\n  Status: %d\n",
               program_name, calling != nullptr ? calling : "", offending != nullptr ? offending : "",
               static_cast<int>(static_cast<std::int16_t>(status)));
  std::fprintf(log, "Errno: %d\nNotes: %s\n", errno_value, notes != nullptr ? notes : "");
  return close_stream(log);
}

}  // namespace kesta
