// A database folder of its own for each dictionary test, with DBPATH pointing
// at it, and a fresh dictionary afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../tools/db_fixture.h"
#include "core/search_path.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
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

class dict_test : public ::testing::Test {
 protected:
  void SetUp() override { hooks = hook_record{}; }
  void TearDown() override {
    if (kesta::dict.open) kesta::close_handle(kesta::dict.volume_handles[0]);
    kesta::dict = kesta::data_dictionary{};
  }

  // The errlog entry's notes, once a reporter has written one.
  std::string logged() const { return read_text(dir / "errlog"); }

  temp_dir dir{"kesta_dict"};
  scoped_env dbpath{"DBPATH", dir.path().c_str()};
  scoped_env dbname{"DBNAME", nullptr};
  scoped_env datetp{"DATETP", nullptr};
};

// True when `log` holds an entry whose notes line is exactly `notes`.
inline bool has_notes(const std::string& log, const std::string& notes) {
  for (const char* end : {"\n", "\r\n"})
    if (log.find("Notes: " + notes + end) != std::string::npos) return true;
  return false;
}

}  // namespace kesta_test
