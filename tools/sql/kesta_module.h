// The SQLite virtual-table module "kesta", which makes one record type of a
// database file a read-only table, and the SQL function kesta_tables, which
// makes every record type of a file a table at once.
#pragma once

#include <cstdint>

struct sqlite3;

namespace kesta::dbtool {

// Registers both on the connection. SQLITE_OK, or SQLite's code with
// `error` set (sqlite3_mprintf'd) when they could not be registered.
int register_kesta_module(sqlite3* db, char** error);

// Searches of the hash table and records read for them since the process
// began, over every table: how a test sees that a key equality was one probe.
struct module_counts {
  std::int64_t probes = 0;
  std::int64_t probed_records = 0;
  std::int64_t probed_slots = 0;     // hash slots looked at
  std::int64_t table_reads = 0;      // reads of the file for them: blocks of slots and of records
  std::int64_t scanned_records = 0;
};
module_counts kesta_module_counts();

}  // namespace kesta::dbtool
