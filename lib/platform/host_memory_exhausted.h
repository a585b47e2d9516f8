// The last report of a run whose memory ran out so far that not even the
// exception that would carry the failure to the program's handler could be
// made: the C++ run-time would end it with an abort ("terminate called
// without an active exception"). The program says instead, in one line on
// standard error, what it says of missing memory, and ends with the status
// it gives that failure.
#pragma once

namespace kesta {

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
