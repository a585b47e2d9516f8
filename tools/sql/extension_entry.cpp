// The entry point SQLite calls when it loads the extension
// (`.load libkesta_sql`, `load_extension`): the kesta module and
// kesta_tables on the connection.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "sql/kesta_module.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** error,
                                                                               const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return kesta::dbtool::register_kesta_module(db, error);
}
