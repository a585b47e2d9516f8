// field.idx is read, never converted: one written in the other byte order,
// or one the database open would refuse, would stop the conversion after
// phase I. It is found out before the question instead, while nothing has
// been changed.
#pragma once

#include "schema_reading.h"

namespace kesta {

// Ends the program with status 1 when the field.idx that the database open
// will read (along "$DBPATH:") cannot be read as stored: when it can with
// the bytes of its words exchanged, saying to move it aside; else naming
// what is wrong with it, or why it cannot be read.
void refuse_unusable_field_index(const char* name, const schema_view& schema);

}  // namespace kesta
