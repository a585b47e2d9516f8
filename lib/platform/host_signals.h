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
// SIGXFSZ stays held: see host_hold_file_size_signal.
int host_release_signals();

// From now on a write past the file size limit (ulimit -f) fails with
// "File too large", which the writer reports and cleans up after, instead
// of ending the program with its files half made. Every program of the
// system holds it from its start-up on. Returns 0 or -1.
int host_hold_file_size_signal();

// For the time before a change begins: the interrupt and quit keys, SIGTERM
// and SIGHUP are caught and noted instead of ending the program at once, so
// that it can take back what it has made and end itself; SIGPIPE and SIGXFSZ
// are held as host_hold_signals holds them. host_hold_signals later holds
// the caught ones too. Returns 0 or -1.
int host_catch_stop_signals();

// The first signal caught since host_catch_stop_signals, or 0.
int host_caught_signal();

// The number of a held signal that has come and will end the program once
// let through (one the program does not ignore), or 0.
int host_pending_signal();

}  // namespace kesta
