// Entries of the error log errlog, appended only when the log exists.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/log_date.h"
#include "core/reporting.h"
#include "core/search_path.h"
#include "platform/host_clock.h"
#include "platform/host_handles.h"

namespace kesta {
namespace {

constexpr char LOG_SEARCH_PATH[] = "$DBPATH:";
constexpr char LOG_NAME[] = "errlog";

}  // namespace

int log_error(const char* calling, const char* offending, int status, int errno_value,
              const char* notes) {
  // 0 when there is no log to write; a failed write is the close's EOF.
  int appended = append_log_entry(calling, offending, status, errno_value, notes);
  return appended == LOG_NOT_WRITTEN ? 0 : appended == LOG_WRITE_FAILED ? EOF : 0;
}

int append_log_entry(const char* calling, const char* offending, int status, int errno_value,
                     const char* notes) {
  // Only a log that already exists along the path is written.
  std::FILE* probe = path_fopen(LOG_SEARCH_PATH, LOG_NAME, "r", OPEN_TEXT);
  if (probe == nullptr) {
    // A log refused (another user's link, a FIFO) is said, not waited on.
    std::string refused = path_refusal(errno);
    if (!refused.empty()) std::fprintf(stderr, "The error log is not written: %s\n", refused.c_str());
    return LOG_NOT_WRITTEN;
  }
  close_stream(probe);
  std::FILE* log = path_fopen(LOG_SEARCH_PATH, LOG_NAME, "a", OPEN_TEXT);
  if (log == nullptr) return LOG_NOT_WRITTEN;

  char date[64];
  format_log_date(host_time_now(), date, sizeof date);
  std::string entry = "\n***\n\n";
  entry += date;
  entry += "\nProgram: ";
  entry += program_name;
  entry += "\nCalling function: ";
  entry += calling != nullptr ? calling : "";
  entry += "\nOffending function: ";
  entry += offending != nullptr ? offending : "";
  entry += "\n  Status: " + std::to_string(static_cast<std::int16_t>(status));
  entry += "\nErrno: " + std::to_string(errno_value);
  entry += "\nNotes: ";
  entry += notes != nullptr ? notes : "";
  entry += "\n";

  // The entry goes in one write, past the stream's (empty) buffer; a write
  // cut short is taken back, so that the log holds whole entries only.
  int handle = host_stream_handle(log);
  file_position before = host_seek(handle, 0, HOST_SEEK_END);
  int size = static_cast<int>(entry.size());
  bool whole = host_write(handle, entry.data(), static_cast<unsigned>(size)) == size;
  if (!whole && before >= 0) host_truncate_at(handle, before);
  int closed = close_stream(log);
  return whole && closed == 0 ? 0 : LOG_WRITE_FAILED;
}

}  // namespace kesta
