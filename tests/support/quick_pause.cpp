// The reporters' pause, without the wait, for test programs whose children
// end through the reporters by the dozen: the five seconds show nothing that
// is tested there. Linked as an object ahead of kesta_core, so that its
// pause_seconds is not pulled in.
#include "core/reporting.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(pause, quick)

namespace kesta {

void pause_seconds(int) {}

}  // namespace kesta
