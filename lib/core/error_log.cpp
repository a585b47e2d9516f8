// Entries of the error log errlog, appended only when the log exists.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/log_date.h"
#include "core/reporting.h"
#include "core/search_path.h"

namespace kesta {
namespace {

constexpr char LOG_SEARCH_PATH[] = "$DBPATH:";
constexpr char LOG_NAME[] = "errlog";

}  // namespace

int log_error(const char* calling, const char* offending, int status, int errno_value,
              const char* notes) {
  int appended = append_log_entry(calling, offending, status, errno_value, notes);
  return appended == LOG_NOT_WRITTEN ? 0 : appended;
}

int append_log_entry(const char* calling, const char* offending, int status, int errno_value,
                     const char* notes) {
  // Only a log that already exists along the path is written.
  std::FILE* probe = path_fopen(LOG_SEARCH_PATH, LOG_NAME, "r", OPEN_TEXT);
  if (probe == nullptr) return LOG_NOT_WRITTEN;
  close_stream(probe);
  std::FILE* log = path_fopen(LOG_SEARCH_PATH, LOG_NAME, "a", OPEN_TEXT);
  if (log == nullptr) return LOG_NOT_WRITTEN;

  char date[64];
  format_log_date(std::time(nullptr), date, sizeof date);
  std::fprintf(log, "\n***\n\n");
  std::fprintf(log, "%s\n", date);
  std::fprintf(log, "Program: %s\nCalling function: %s\nOffending function: %s\n  Status: %d\n",
               program_name, calling != nullptr ? calling : "", offending != nullptr ? offending : "",
               static_cast<int>(static_cast<std::int16_t>(status)));
  std::fprintf(log, "Errno: %d\nNotes: %s\n", errno_value, notes != nullptr ? notes : "");
  return close_stream(log) == 0 ? 0 : LOG_NOT_WRITTEN;
}

}  // namespace kesta
