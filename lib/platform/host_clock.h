// Clock of the host.
#pragma once

namespace kesta {

// Seconds value (0 to 59) of the local time of day.
int host_clock_seconds();

// Waits, without spinning, until the local seconds value differs from
// `seconds`.
void host_wait_seconds_change(int seconds);

// Seconds since some fixed moment, from a clock that setting the time of day
// does not move: for rates and the time a long step has left.
double host_elapsed_seconds();

}  // namespace kesta
