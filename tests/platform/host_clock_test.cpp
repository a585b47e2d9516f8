#include "platform/host_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "support/environment_guard.h"

namespace {

// The seconds value is the one of the local time of now: read between two
// equal values, so that a change of second in the middle does not count.
TEST(host_clock, seconds_value_is_the_local_times) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    int before = kesta::host_clock_seconds();
    kesta::host_local_time now = kesta::host_local_time_of(kesta::host_time_now());
    if (kesta::host_clock_seconds() != before) continue;
    EXPECT_EQ(now.second, before);
    return;
  }
  FAIL() << "the seconds changed on every attempt";
}

// The calendar of a moment in a fixed zone, and all zeros (the year 1900)
// for one the C library cannot convert.
TEST(host_clock, local_time_of_a_moment) {
  kesta_test::environment_guard env;
  env.set("TZ", "UTC0");
  tzset();
  struct row {
    std::int64_t when;
    int year, month, day, hour, minute, second, weekday;
  } rows[] = {
      {0, 1970, 0, 1, 0, 0, 0, 4},
      {505040707, 1986, 0, 2, 9, 5, 7, 4},
      {951782400, 2000, 1, 29, 0, 0, 0, 2},
      {INT64_MAX, 1900, 0, 0, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    kesta::host_local_time t = kesta::host_local_time_of(r.when);
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday}),
              (std::vector<int>{r.year, r.month, r.day, r.hour, r.minute, r.second, r.weekday}))
        << r.when;
  }
  env.set("TZ", std::nullopt);
  tzset();
}

// The wait ends on a new seconds value and sleeps meanwhile: a spinning
// wait would use about the whole second of processor time.
TEST(host_clock, wait_ends_on_the_next_second_without_spinning) {
  int before = kesta::host_clock_seconds();
  std::clock_t used = std::clock();
  kesta::host_wait_seconds_change(before);
  used = std::clock() - used;
  EXPECT_NE(kesta::host_clock_seconds(), before);
  EXPECT_LT(used, CLOCKS_PER_SEC / 4);
}

}  // namespace
