// Processes and signals: outside programs started and waited for, the
// signals held while files change, and the start-up every program gets.
#pragma once

namespace kesta {

// Processes.

// Starts `program` with the argument vector `argv` (null-terminated, argv[0]
// the program's name) and waits. A bare name is searched in PATH; a name with
// a directory part is started as named; a name without extension is tried as
// named, then with ".com", then ".exe". Returns the exit status (0 to 255,
// 128 + signal for a child killed by a signal), or -1 when nothing started.
// The status is collected whatever SIGCHLD's disposition (it is at its
// default for the wait and in the child); a child that started never gives
// -1, so a caller never starts it a second time (255 if its status was lost).
int host_spawn(const char* program, const char* const argv[]);

// Runs `command_line` through the command interpreter: COMSPEC, or /bin/sh
// when it is unset, with the switch -c. Returns as host_spawn.
int host_run_interpreter(const char* command_line);

// Signals: holding off the signals that would stop a program half-way
// through a change that must not be left half done.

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

// Start-up of every program that links the host layer.
//
// Linux may start a program with handle 0, 1 or 2 closed. Before anything
// else runs (before main and before any static initialiser of the program),
// each closed one is opened on /dev/null, so that no file of the system can
// take the number of a standard stream: a notice to standard error must never
// land in a database. Then SIGXFSZ is held (host_hold_file_size_signal), so that a write
// past the file size limit fails and is reported by the program that made
// it, instead of killing it with its temporary files left behind. And a
// small reserve of memory is put aside (host_keep_memory_reserve). Nothing
// needs to be called: linking kesta_platform is enough.

// Opens each closed standard handle on /dev/null. Run once at start-up; safe
// to call again. A program that cannot have its standard handles (no
// /dev/null) ends at once with status 1 rather than run with them closed.
void host_guard_standard_handles();

// Puts aside a reserve of memory that the first failed allocation gives
// back before it fails: the destructors that run while the failure travels
// to the program's report (some of which allocate, where a failure could
// only abort) and the report itself then have room. Run once at start-up.
void host_keep_memory_reserve();

// The last report of a run whose memory ran out so far that not even the
// exception that would carry the failure to the program's handler could be
// made: the C++ run-time would end it with an abort ("terminate called
// without an active exception"). The program says instead, in one line on
// standard error, what it says of missing memory, and ends with the status
// it gives that failure.

// The line (kept as given: a literal) and the status of that report. Until
// a program sets its own: "NAME: not enough memory" and status 1.
void host_set_memory_exhausted_report(const char* line, int status);

// A program's report, set before any static object of the program is made
// (those may allocate too): at namespace scope in the file of its main.
struct host_memory_exhausted_report {
  host_memory_exhausted_report(const char* line, int status) { host_set_memory_exhausted_report(line, status); }
};
#define KESTA_MEMORY_EXHAUSTED_REPORT(line, status) \
  __attribute__((init_priority(102))) const kesta::host_memory_exhausted_report kesta_memory_exhausted_report { \
    line, status                                                                                             \
  }

// Called by the layer when an allocation has failed with nothing left to
// give back: an end of the run without an exception from then on is that
// failure's.
void host_note_memory_exhausted();

// Puts the report in place of the run-time's abort. Run once at start-up.
void host_report_memory_exhausted_end();

}  // namespace kesta
