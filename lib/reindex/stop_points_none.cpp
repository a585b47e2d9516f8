/*
 * Gives reindex_stop_point an empty body, so rebuilds run straight on.
 */
#include "platform/link_seam.h"
#include "reindex/stop_points.h"

KESTA_LINK_SEAM(reindex_stops, none)

namespace kesta {

void reindex_stop_point(const char*) {}

}  // namespace kesta
