// The export as a new SQLite database: one table a record type.
#pragma once

#include <string>
#include <memory>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

// Writes the database `target` under a temporary name, in one transaction,
// and renames it when whole. Tables and columns are named by the record
// types and fields (a name taken before, in SQLite's way of comparing,
// gets "_2", "_3", ...); the record number is the integer primary key
// "record_number"; texts are TEXT, numbers INTEGER, other bytes BLOB.
std::unique_ptr<table_writer> sqlite_writer(const host_code_page& page, const std::string& target);

}  // namespace kesta::dbtool
