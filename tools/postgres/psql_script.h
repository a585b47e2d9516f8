// The export as a script for psql: one transaction that makes the tables and
// loads them (`psql -f OUT.sql` into an empty database).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

// To `out`, or when `target` is not empty to that file, written under a
// temporary name and renamed when whole (a file there already only with
// `replace`). `schema` as for the direct load.
std::unique_ptr<table_writer> psql_script_writer(const host_code_page& page, const std::string& schema,
                                                 std::FILE* out, const std::string& target, bool replace);

}  // namespace kesta::dbtool
