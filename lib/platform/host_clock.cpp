// Local time of day, and waiting for the seconds to move on.
#include "platform/host_clock.h"

#include <cerrno>
#include <ctime>

namespace kesta {
namespace {

int seconds_of(std::time_t when) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) return static_cast<int>(when % 60);
  return local.tm_sec;
}

}  // namespace

// The clock that host_clock_seconds reads, so that the two never disagree
// about the second (time() may trail it by a tick).
std::int64_t host_time_now() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

host_local_time host_local_time_of(std::int64_t when) {
  host_local_time shown;
  auto moment = static_cast<std::time_t>(when);
  struct tm local;
  if (localtime_r(&moment, &local) == nullptr) return shown;
  shown.year = local.tm_year + 1900;
  shown.month = local.tm_mon;
  shown.day = local.tm_mday;
  shown.hour = local.tm_hour;
  shown.minute = local.tm_min;
  shown.second = local.tm_sec;
  shown.weekday = local.tm_wday;
  return shown;
}

std::uint64_t host_ticks() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Both the value and the wait read the one clock: time() may trail it by a
// tick and would see the old second just after the wait saw the new one.
int host_clock_seconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return seconds_of(now.tv_sec);
}

void host_wait_seconds_change(int seconds) {
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (seconds_of(now.tv_sec) != seconds) return;
    // Sleep to just past the next whole second instead of spinning.
    struct timespec rest;
    rest.tv_sec = 0;
    rest.tv_nsec = 1000000000L - now.tv_nsec + 1000000L;
    if (rest.tv_nsec >= 1000000000L) rest.tv_nsec = 999999999L;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
  }
}


}  // namespace kesta
