// A database folder of its own for each dictionary test, with DBPATH pointing
// at it, and a fresh dictionary afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dict/db_open.h"
#include "open_database_fixture.h"
#include "test_hooks.h"

namespace kesta_test {

// Three record types (CUST, ORDER, EMPTY without fields), fields of CUST and
// ORDER interleaved in the numbering, one link.
inline const char* const three_types = R"({
  "record_types": [{"name": "CUST", "text": "Customers", "key_field": "CUSTNO"},
                   {"name": "ORDER", "text": "Orders"},
                   {"name": "EMPTY", "text": "Nothing here"}],
  "fields": [{"name": "CUSTNO", "record_type": "CUST", "type": 5, "length": 6, "string": "Cust no"},
             {"name": "ORDNO", "record_type": "ORDER", "type": 2, "string": "Order no"},
             {"name": "NAME", "record_type": "CUST", "type": 5, "length": 20, "string": "Name"},
             {"name": "TOTAL", "record_type": "ORDER", "type": 4, "string": "Total"},
             {"name": "CITY", "record_type": "CUST", "type": 5, "length": 12, "string": "City"}],
  "links": [{"type_a": "CUST", "type_b": "ORDER"}]
})";

class dict_test : public open_database_test {
 protected:
  dict_test() : open_database_test("kesta_dict") {}
  void SetUp() override { hooks = hook_record{}; }

  scoped_env datetp{"DATETP", nullptr};
};

// True when `log` holds an entry whose notes line is exactly `notes`.
inline bool has_notes(const std::string& log, const std::string& notes) {
  for (const char* end : {"\n", "\r\n"})
    if (log.find("Notes: " + notes + end) != std::string::npos) return true;
  return false;
}

}  // namespace kesta_test
