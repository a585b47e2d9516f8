// Checked reads of the open database file (volume handle 0).
//
// Every position and size that comes from the file is checked against the
// file's length before it is read; a damaged file ends through dbherr with
// notes that name the file and what is wrong.
#pragma once

#include <string>

#include "platform/file_position.h"

namespace kesta {

// Ends through dbherr with "Data base file <db_name><what>".
[[noreturn]] void db_damaged(const std::string& what);

// Length in bytes of the open database file.
file_position db_file_length();

// Reads exactly `count` bytes at byte `position`.
void db_read_at(file_position position, void* buffer, file_position count);

}  // namespace kesta
