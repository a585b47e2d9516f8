// Inside the host layer: the signal mask a child starts with.
#pragma once

#include <signal.h>

namespace kesta {

// The program's mask without the signals this layer holds for the program's
// own sake: a child gets the signals as the program was given them.
sigset_t child_signal_mask();

}  // namespace kesta
