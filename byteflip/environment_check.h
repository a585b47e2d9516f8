// The environment check: DBPATH and DBNAME must lead the database open to
// the very file that the conversion changes.
#pragma once

namespace kesta {

// 1 when both names can be looked up and are the same file (device and
// inode, so hard links count as the same file), else 0.
int same_file(const char* first, const char* second);

// Ends the program with status 1 when DBPATH and/or DBNAME name a file other
// than `name`, or a name the database open would refuse. Never cuts a path.
void environment_check(const char* name);

// The name to give the database open: DBNAME when set (the open replaces any
// other name by it), else `name`. A name longer than the open takes ends the
// program with status 1 before anything is changed.
const char* database_open_name(const char* name);

}  // namespace kesta
