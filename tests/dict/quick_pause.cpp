// The reporters' pause, without the wait: many children here end through
// dbherr, and the pause shows nothing these tests look at. Linked ahead of
// kesta_core, so its pause_seconds is not pulled in.
#include "core/reporting.h"

namespace kesta {

void pause_seconds(int) {}

}  // namespace kesta
