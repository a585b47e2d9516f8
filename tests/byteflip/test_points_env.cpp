// Test points of the test variant. BYTEFLIP_STOP_AT names the place where the
// program dies at once, as under kill -9; BYTEFLIP_SIGNAL_AT the place where
// it is sent the interrupt, SIGTERM, SIGHUP and SIGPIPE, which it must hold
// off; BYTEFLIP_REPORT_AT the place where a failure is reported as the record
// layer reports one; BYTEFLIP_RECORD_BY_RECORD set makes phase III go one value at a time,
// BYTEFLIP_TWO_PASSES set leaves the rest of phase I to a pass of its own;
// BYTEFLIP_PROGRESS_FROM gives the size (bytes) from which progress is shown.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/reporting.h"
#include "test_points.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(test_points, env)

namespace kesta {

namespace {

bool named(const char* variable, const char* where) {
  const char* wanted = std::getenv(variable);
  return wanted != nullptr && std::strcmp(wanted, where) == 0;
}

}  // namespace

void stop_point(const char* where) {
  if (named("BYTEFLIP_SIGNAL_AT", where))
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::raise(signal_number);
  if (named("BYTEFLIP_STOP_AT", where)) std::raise(SIGKILL);
  if (named("BYTEFLIP_REPORT_AT", where)) error("a failure reported at a test point", 0);
}

bool one_pass() { return std::getenv("BYTEFLIP_TWO_PASSES") == nullptr; }

bool record_by_record() { return std::getenv("BYTEFLIP_RECORD_BY_RECORD") != nullptr; }

long long progress_from(long long usual) {
  const char* bytes = std::getenv("BYTEFLIP_PROGRESS_FROM");
  if (bytes == nullptr) return usual;
  char* end = nullptr;
  long long value = std::strtoll(bytes, &end, 10);
  return end != bytes && *end == '\0' && value > 0 ? value : usual;
}

}  // namespace kesta
