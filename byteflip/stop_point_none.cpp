#include "stop_point.h"

namespace kesta {

void stop_point(const char*) {}

}  // namespace kesta
