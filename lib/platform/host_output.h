// The end of a program's standard output.
#pragma once

namespace kesta {

// Flushes standard output and checks that all of it got there (a full disk,
// /dev/full, a file past its size limit). When it did not, one line on
// standard error says so, "NAME: cannot write standard output: reason", and
// a status of 0 becomes 1: output that was lost is never a success. Another
// status tells of a failure already and is kept. Every program's end goes
// through it (the common exit does it for the system's programs).
int host_finish_output(int status);

// Tells host_finish_output that the program has said already, in its own
// words, that its standard output failed: the status still becomes 1, and
// no second line follows.
void host_output_failure_said();

}  // namespace kesta
