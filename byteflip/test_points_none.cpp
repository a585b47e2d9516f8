#include "test_points.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(test_points, none)

namespace kesta {

void stop_point(const char*) {}

bool one_pass() { return true; }

bool record_by_record() { return false; }

long long progress_from(long long usual) { return usual; }

}  // namespace kesta
