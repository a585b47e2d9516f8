// Places where a test build may stop the conversion dead, as kill -9 would.
// The program proper links stop_point_none.cpp, where they do nothing.
#pragma once

namespace kesta {

// `where` names the place: "copy", "I", "II", "III".
void stop_point(const char* where);

}  // namespace kesta
