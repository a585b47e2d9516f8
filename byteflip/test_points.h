// Places where a test build may step in. The program proper links
// test_points_none.cpp, where they do nothing.
#pragma once

namespace kesta {

// May stop the program dead, as kill -9 would. `where` names the place:
// "copy", "I", "II", "III".
void stop_point(const char* where);

// True when phase III must go the record layer's way, one value at a time,
// for every record type; so tests compare it with the way by extents.
bool record_by_record();

// False when phase III must leave the rest of phase I to a pass of its own
// before it converts the records; so tests compare it with the one pass.
bool one_pass();

// The size from which a file's progress is shown: `usual` in the program;
// the test build may take a smaller one, so that a test of the progress
// line need not make a file of that size.
long long progress_from(long long usual);

}  // namespace kesta
