// The companions a new database leaves in place: an upasswd or a field.idx
// from before names fields by number, and the numbers now mean the fields
// of the new schema.
#pragma once

#include <string>
#include <vector>

#include "build/db_source.h"

namespace kesta::dbtool {

// A warning for each companion beside `database` that the set of `db` does
// not replace (it has no upasswd or no field.idx of its own) and that names
// fields: which fields of the new database the kept file protects or
// indexes, and how to remove it. Empty when nothing is kept or it names
// nothing.
std::vector<std::string> kept_companion_warnings(const std::string& database, const db_source& db);

}  // namespace kesta::dbtool
