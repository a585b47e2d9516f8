// field.idx is read, never converted: one written in the other byte order
// would stop the conversion after phase I. It is found out before the
// question instead, while nothing has been changed.
#pragma once

#include "schema_reading.h"

namespace kesta {

// Ends the program with status 1 when the field.idx that the database open
// will read (along "$DBPATH:") cannot be read as stored but can with the
// bytes of its words exchanged, naming the file and saying to move it aside.
// Any other field.idx is left to the open's own checks.
void refuse_foreign_field_index(const char* name, const schema_view& schema);

}  // namespace kesta
