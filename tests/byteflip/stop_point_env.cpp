// Stop points of the test variant: BYTEFLIP_STOP_AT names the place where the
// program dies at once, as under kill -9.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "stop_point.h"

namespace kesta {

void stop_point(const char* where) {
  const char* wanted = std::getenv("BYTEFLIP_STOP_AT");
  if (wanted != nullptr && std::strcmp(wanted, where) == 0) std::raise(SIGKILL);
}

}  // namespace kesta
