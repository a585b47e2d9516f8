// Holding off the signals that would stop a program half-way through a
// change that must not be left half done.
#pragma once

namespace kesta {

// From now on the interrupt and quit keys, SIGTERM, SIGHUP, SIGPIPE and
// SIGXFSZ wait until the end of the program. A write
// to a closed pipe, or past the file size limit, then fails instead of
// ending the program. Returns 0 or -1.
int host_hold_signals();

}  // namespace kesta
