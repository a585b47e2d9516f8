// Phase II: the file-level structures that the byte exchange of phase I
// leaves wrong.
#pragma once

namespace kesta {

// The fourteen 32-bit values of every descriptor, the free chains, the eight
// header values and then the four hash table and data area values get their
// halves exchanged. Runs on the open database.
void phase_two_words();

// The dictionary texts, from the field names to the end of the record-type
// name block, get their bytes exchanged back; the two 16-bit lengths at Y
// stay as phase I made them.
void phase_two_text();

}  // namespace kesta
