// Pauses counted in changes of the clock's seconds.
#include "core/reporting.h"
#include "platform/host_clock.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(pause, real)

namespace kesta {

void pause_seconds(int count) {
  for (int passed = 0; passed < count; ++passed) host_wait_seconds_change(host_clock_seconds());
}

}  // namespace kesta
