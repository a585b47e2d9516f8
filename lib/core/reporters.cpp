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
  int failure = errno;
  log_error("error", "see Notes", status, failure, notes);
  show_internal_notice();
  finish_report();
}

void uerror(const char* notes, int status) {
  int failure = errno;
  log_error("uerror", "user error - see Notes", status, failure, notes);
  show_internal_notice();
  finish_report();
}

void dbherr(const char* notes) {
  int failure = errno;
  log_error("dbherr", "data dictionary function - see Notes", 0, failure, notes);
  show_dict_error_notice();
  finish_report();
}

}  // namespace kesta
