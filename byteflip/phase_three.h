// Phase III: the records in use, field by field as the field table says.
#pragma once

#include "header_test.h"

namespace kesta {

// Text fields get their bytes exchanged back (bytes), 32-bit fields and link
// values their halves exchanged (words). Free records are left alone.
//
// `unexchanged_from` is where phase I stopped (negative when it ran over the
// whole file, or did not run): the bytes from there to the end get phase
// I's exchange here, in the same pass as the records' changes, window by
// window, when every type can go by its extents and their extents lie
// there apart; otherwise in a pass of their own first.
void phase_three(const swab_flags& flags, long unexchanged_from = -1);

}  // namespace kesta
