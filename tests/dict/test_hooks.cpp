/*
 * Fake field-index hooks log their numbers in one shared record and return results a test presets,
 * leaving the header array alone.
 */
#include "test_hooks.h"

#include "dict/field_index_hooks.h"

namespace kesta_test {
hook_record hooks;
}

namespace kesta {

std::int16_t field_index_header[FIELD_INDEX_HEADER_SIZE / 2] = {};

std::int16_t field_index_load() {
  kesta_test::hooks.calls.push_back(1);
  return kesta_test::hooks.load_result;
}

std::int16_t recbtcnt(std::int16_t count) {
  kesta_test::hooks.calls.push_back(2);
  // Kept so that a test can check what db_open passed.
  kesta_test::hooks.count_argument = count;
  return kesta_test::hooks.count_result;
}

void btree_buffers_init() { kesta_test::hooks.calls.push_back(3); }

}  // namespace kesta
