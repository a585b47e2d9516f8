// The three reporters: log, tell the user where to look, pause, exit 99.
#include <cerrno>
#include <cstdio>

#include "core/dict_error_notice.h"
#include "core/reporting.h"

namespace kesta {
namespace {

constexpr int REPORTED_FAILURE = 99;
constexpr int NOTICE_PAUSE = 5;
constexpr char INTERNAL_NOTICE[] =
    "An internal system error has occurred.  Please check the error log.";

// Without a log entry the user would never see why the program ended.
void show_reason_unless_logged(int logged, int failure, const char* notes) {
  // Both failure codes of append_log_entry are nonzero, so either one brings the details to the
  // screen.
  if (logged == 0) return;
  std::fprintf(stderr, "Notes: %s\nErrno: %d\n", notes != nullptr ? notes : "", failure);
}

[[noreturn]] void finish_report() {
  std::fflush(stderr);
  pause_seconds(NOTICE_PAUSE);
  terminate(REPORTED_FAILURE);
}

void show_internal_notice() {
  std::fputs("\n\r", stderr);
  std::fputs(INTERNAL_NOTICE, stderr);
  std::fputs("\n\r", stderr);
}

}  // namespace

void error(const char* notes, int status) {
  // Saved before anything else, because the logging and printing below may change errno; the log
  // and the screen then show the same value.
  int failure = errno;
  int logged = append_log_entry("error", "see Notes", status, failure, notes);
  show_internal_notice();
  show_reason_unless_logged(logged, failure, notes);
  finish_report();
}

// Differs from error only in the two texts put in the log entry; the user sees the same notice.
void uerror(const char* notes, int status) {
  int failure = errno;
  int logged = append_log_entry("uerror", "user error - see Notes", status, failure, notes);
  show_internal_notice();
  show_reason_unless_logged(logged, failure, notes);
  finish_report();
}

// Takes no status, so its log entry carries 0, and it shows the dictionary notice instead of the
// internal one.
void dbherr(const char* notes) {
  int failure = errno;
  int logged = append_log_entry("dbherr", "data dictionary function - see Notes", 0, failure, notes);
  show_dict_error_notice();
  show_reason_unless_logged(logged, failure, notes);
  finish_report();
}

}  // namespace kesta
