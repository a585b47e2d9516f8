// Phase II: the file-level structures that the byte exchange of phase I
// leaves wrong.
#pragma once

#include <vector>

#include "free_chains.h"
#include "phase_three.h"

namespace kesta {

// The fourteen 32-bit values of every descriptor, the base blocks of the
// volume table, the eight header values and then the four hash table and
// data area values get their halves exchanged. Runs on the open database.
void phase_two_words();

// Then the links of the free chains, link by link; those of a type that
// phase III goes through by its extents, when `chains` holds its chain,
// are left to phase III (its plan says so).
void phase_two_free_chains(std::vector<type_plan>& plans, const free_chains& chains);

// The dictionary texts, from the field names to the end of the record-type
// name block, get their bytes exchanged back; the two 16-bit lengths at Y
// stay as phase I made them.
void phase_two_text();

}  // namespace kesta
