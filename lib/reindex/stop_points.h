// Places in a rebuild where a test build may step in: stop the program dead,
// as kill -9 would, or send it signals. Programs link stop_points_none.cpp,
// where nothing happens. `where` is "read" (after a piece of records),
// "piece" (after a piece of the table is written) or "synced".
#pragma once

namespace kesta {

void reindex_stop_point(const char* where);

}  // namespace kesta
