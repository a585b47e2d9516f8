#include "platform/host_environment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/environment_guard.h"

namespace {

// Unset is null, set-but-empty is the empty text, and a long value comes
// back whole.
TEST(host_environment, values_as_the_environment_has_them) {
  kesta_test::environment_guard env;
  const std::string long_value(64 * 1024, 'x');
  env.unset("KESTA_TEST_VALUE");
  EXPECT_EQ(kesta::host_environment("KESTA_TEST_VALUE"), nullptr);
  env.set("KESTA_TEST_VALUE", "");
  ASSERT_NE(kesta::host_environment("KESTA_TEST_VALUE"), nullptr);
  EXPECT_STREQ(kesta::host_environment("KESTA_TEST_VALUE"), "");
  env.set("KESTA_TEST_VALUE", long_value.c_str());
  EXPECT_EQ(kesta::host_environment("KESTA_TEST_VALUE"), long_value);
}

// Every byte of a large request is filled (the kernel gives a large one in
// pieces), and two draws differ.
TEST(host_environment, random_bytes_fill_the_whole_buffer) {
  std::vector<unsigned char> bytes(3 << 20, 0);
  ASSERT_TRUE(kesta::host_random_bytes(bytes.data(), bytes.size()));
  std::set<unsigned char> tail(bytes.end() - 4096, bytes.end());
  EXPECT_GT(tail.size(), 200U) << "the end of the buffer was not filled";
  std::array<unsigned char, 32> first{}, second{};
  ASSERT_TRUE(kesta::host_random_bytes(first.data(), first.size()));
  ASSERT_TRUE(kesta::host_random_bytes(second.data(), second.size()));
  EXPECT_NE(first, second);
  EXPECT_TRUE(kesta::host_random_bytes(nullptr, 0));
  EXPECT_NE(kesta::host_random_number(), kesta::host_random_number());
}

}  // namespace
