// Field-index hooks for the dictionary tests: results set by the test, calls
// recorded, so that db_open's use of them can be seen.
#pragma once

#include <cstdint>
#include <vector>

namespace kesta_test {

struct hook_record {
  std::int16_t load_result = 0;
  std::int16_t count_result = 0;
  std::vector<int> calls;        // 1 load, 2 count, 3 buffers, in call order
  std::int16_t count_argument = 0;
};
extern hook_record hooks;

}  // namespace kesta_test
