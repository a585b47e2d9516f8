// Start-up of every program that links the host layer.
//
// Linux may start a program with handle 0, 1 or 2 closed. Before anything
// else runs (before main and before any static initialiser of the program),
// each closed one is opened on /dev/null, so that no file of the system can
// take the number of a standard stream: a notice to standard error must never
// land in a database. Then SIGXFSZ is held (host_signals.h), so that a write
// past the file size limit fails and is reported by the program that made
// it, instead of killing it with its temporary files left behind. And a
// small reserve of memory is put aside (host_keep_memory_reserve). Nothing
// needs to be called: linking kesta_platform is enough.
#pragma once

namespace kesta {

// Opens each closed standard handle on /dev/null. Run once at start-up; safe
// to call again. A program that cannot have its standard handles (no
// /dev/null) ends at once with status 1 rather than run with them closed.
void host_guard_standard_handles();

// Puts aside a reserve of memory that the first failed allocation gives
// back before it fails: the destructors that run while the failure travels
// to the program's report (some of which allocate, where a failure could
// only abort) and the report itself then have room. Run once at start-up.
void host_keep_memory_reserve();

}  // namespace kesta
