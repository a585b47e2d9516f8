// One problem that the check finds: what is wrong and where.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kesta::dbtool {

struct problem {
  std::string kind;            // short stable name, e.g. "slot-check"
  std::string file;            // "" for the database file, else "upasswd" or "field.idx"
  std::int64_t offset = -1;    // byte offset in that file, -1 when none
  int record_type = 0;         // 0 when none
  std::int64_t record = 0;     // record number, 0 when none
  std::int64_t slot = -1;      // hash slot, -1 when none
  int field = 0;               // field number, 0 when none
  int link = -1;               // link-table entry, -1 when none
  int extent = -1;             // extent of the record type, -1 when none
  std::string message;         // what is wrong, in words
  std::string record_type_name, field_name;  // from the dictionary, as UTF-8; may be empty
};

using problem_sink = std::function<void(const problem&)>;

}  // namespace kesta::dbtool
