// Holding off the signals that would stop a program half-way through a
// change that must not be left half done.
#pragma once

namespace kesta {

// From now on the interrupt and quit keys, SIGTERM, SIGHUP, SIGPIPE and
// SIGXFSZ wait until host_release_signals or the end of the program. A write
// to a closed pipe, or past the file size limit, then fails instead of
// ending the program. Returns 0 or -1.
int host_hold_signals();

// Lets the held signals through again (pending ones are delivered now).
int host_release_signals();

// The number of a held signal that has come and will end the program once
// let through (one the program does not ignore), or 0.
int host_pending_signal();

}  // namespace kesta
