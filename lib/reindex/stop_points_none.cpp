#include "reindex/stop_points.h"

namespace kesta {

void reindex_stop_point(const char*) {}

}  // namespace kesta
