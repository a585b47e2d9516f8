// Phase I: the two bytes of every 16-bit word of the whole file exchanged.
#pragma once

namespace kesta {

// Runs on two raw handles of `name`, one reading and one writing, moving
// together; a final odd byte is left as it is. A handle that cannot be
// opened ends the program with status 1 before anything is changed.
//
// Only the bytes before `end` when it is not negative (an even byte): the
// front of the file that the database open and phase II read, the rest
// left for phase III to exchange as it converts the records.
void phase_one(const char* name, long end = -1);

}  // namespace kesta
