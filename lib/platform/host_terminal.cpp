#include "platform/host_terminal.h"

#include <unistd.h>

namespace kesta {

bool host_is_terminal(int handle) { return isatty(handle) == 1; }

}  // namespace kesta
