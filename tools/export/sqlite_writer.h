// The export as a new SQLite database: one table a record type.
#pragma once

#include <string>
#include <memory>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

// Writes the database `target` under a temporary name, in one transaction,
// and renames it when whole (a file at `target` is refused unless
// `replace`): the tables of the schema (export/sql_schema.h),
// their key indexes made once the rows are in.
std::unique_ptr<table_writer> sqlite_writer(const host_code_page& page, const std::string& target, bool replace);

}  // namespace kesta::dbtool
