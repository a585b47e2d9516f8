#include "platform/host_clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(host_clock, seconds_value_is_a_time_of_day) {
  int seconds = kesta::host_clock_seconds();
  EXPECT_GE(seconds, 0);
  EXPECT_LE(seconds, 60);  // 60 for a leap second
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
