// The reporters' pause, without the wait: the record tests end many children
// through the reporters, and the five seconds show nothing that is tested
// here. Linked ahead of kesta_core, so its pause_seconds is not pulled in.
#include "core/reporting.h"

namespace kesta {

void pause_seconds(int) {}

}  // namespace kesta
