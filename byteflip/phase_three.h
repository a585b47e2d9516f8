// Phase III: the records in use, field by field as the field table says.
#pragma once

#include "header_test.h"

namespace kesta {

// Text fields get their bytes exchanged back (bytes), 32-bit fields and link
// values their halves exchanged (words). Free records are left alone.
void phase_three(const swab_flags& flags);

}  // namespace kesta
