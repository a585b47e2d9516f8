#include "test_points.h"

namespace kesta {

void stop_point(const char*) {}

bool record_by_record() { return false; }

}  // namespace kesta
