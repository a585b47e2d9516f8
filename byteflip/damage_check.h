// The read-only pass before the question: everything the conversion reads to
// find what it converts (the header's counts, the descriptors and extents of
// the records it goes through, the free chains, the name blocks of the
// dictionary) is checked as the conversion will read it, so that a damaged
// file is reported as damaged with nothing changed, never found half-way.
#pragma once

#include "free_chains.h"
#include "header_test.h"
#include "schema_reading.h"

namespace kesta {

// Ends the program with status 1, naming what is wrong, when the conversion
// would stop on the file open on `handle` (`size` bytes): no copy is made
// and the file is untouched. Returns the free chains it walked.
free_chains refuse_damaged(const char* name, int handle, const schema_view& schema, const swab_flags& flags,
                           long long size);

}  // namespace kesta
