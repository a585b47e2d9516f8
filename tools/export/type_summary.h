// What each record type of a file holds, for scripts: its names, its number of
// fields, its records in use (those an export writes) and whether it is keyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/db_export.h"

namespace kesta::dbtool {

struct type_summary {
  int number = 0;
  std::string name, text;   // UTF-8
  int fields = 0;
  std::int64_t records = 0;
  bool keyed = false;
};

// One summary a record type of the source, in number order; every record
// of each type is read to count them.
std::vector<type_summary> summarize_types(export_source& source);

}  // namespace kesta::dbtool
