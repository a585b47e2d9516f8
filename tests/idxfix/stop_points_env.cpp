// Stop points of IDXFIX's test build. IDXFIX_STOP_AT names the place where
// the program dies at once, as under kill -9, on its IDXFIX_STOP_COUNT-th
// visit (default the first); IDXFIX_SIGNAL_AT the place where it is sent the
// interrupt, SIGTERM, SIGHUP and SIGPIPE, which it must hold off.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/link_seam.h"
#include "reindex/stop_points.h"

KESTA_LINK_SEAM(reindex_stops, env)

namespace kesta {

namespace {

bool named(const char* variable, const char* where) {
  const char* wanted = std::getenv(variable);
  return wanted != nullptr && std::strcmp(wanted, where) == 0;
}

}  // namespace

void reindex_stop_point(const char* where) {
  static int visits = 0;
  if (named("IDXFIX_SIGNAL_AT", where))
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::raise(signal_number);
  if (!named("IDXFIX_STOP_AT", where)) return;
  const char* count = std::getenv("IDXFIX_STOP_COUNT");
  if (++visits >= (count != nullptr ? std::atoi(count) : 1)) std::raise(SIGKILL);
}

}  // namespace kesta
