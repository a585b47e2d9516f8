// The fuzzing build's exit and pause. A report, or any other end through
// terminate, ends the input being fuzzed and not the fuzzer: terminate
// closes what the library opened and throws back to the harness; the pause
// does not wait. Linked ahead of kesta_core, so the library's own terminate
// and pause_seconds are never pulled in; the programs keep theirs.
#include "core/reporting.h"
#include "core/search_path.h"
#include "fuzz_input.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(terminate, fuzz)
KESTA_LINK_SEAM(pause, fuzz)

namespace kesta {

void terminate(int code) {
  close_all();
  throw kesta_fuzz::input_ended{code};
}

void pause_seconds(int) {}

}  // namespace kesta
