// Clock of the host.
#pragma once

#include <cstdint>

namespace kesta {

// A moment as the local calendar and clock show it. Where the C library
// cannot convert a moment, every field is 0 (the year 1900).
struct host_local_time {
  int year = 1900;
  int month = 0;     // 0 to 11
  int day = 0;       // of the month, 1 to 31
  int hour = 0, minute = 0, second = 0;
  int weekday = 0;   // 0 is Sunday
};

// Seconds since 1970 by the host's clock.
std::int64_t host_time_now();

// The local time of `when` (seconds since 1970).
host_local_time host_local_time_of(std::int64_t when);

// A count that only grows while the program runs (nanoseconds), for seeds.
std::uint64_t host_ticks();

// Seconds value (0 to 59) of the local time of day.
int host_clock_seconds();

// Waits, without spinning, until the local seconds value differs from
// `seconds`.
void host_wait_seconds_change(int seconds);

}  // namespace kesta
