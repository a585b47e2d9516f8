// kesta_tables(FILE [, SCHEMA [, OPTION ...]]): every record type of FILE a
// table of the kesta module in SCHEMA (default temp), named as the SQLite
// export names its tables; OPTIONs are the module's own ('encoding=cp850',
// 'all=1'). Returns the names of the tables made, ", " between them.
#pragma once

struct sqlite3;

namespace kesta::dbtool {

int register_table_function(sqlite3* db);

}  // namespace kesta::dbtool
