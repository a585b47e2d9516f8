// Program identity, the error log, the three reporters and the common exit.
#pragma once

namespace kesta {

// 14 characters and terminator; "unknown" and seven blanks until set.
extern char program_name[15];

// Keeps the last 14 characters of a longer name; null changes nothing.
void set_program_name(const char* name);

// Prints the version line and ends with 0 when the only argument is
// "-version" or "--version".
void check_version_option(int argc, const char* const argv[]);

// Prints `usage` on standard output and ends with 0 when the only argument
// is "--help".
void check_help_option(int argc, const char* const argv[], const char* usage);

// Appends one entry to errlog when one exists along "$DBPATH:". Returns 0 when
// the log cannot be opened, else the result of closing it.
int log_error(const char* calling, const char* offending, int status, int errno_value,
              const char* notes);

// The same entry; 0 when it was written whole, LOG_NOT_WRITTEN when there
// is no errlog or none can be appended to, LOG_WRITE_FAILED when the write
// failed (what was cut short is taken back: the log holds whole entries).
constexpr int LOG_NOT_WRITTEN = -1;
constexpr int LOG_WRITE_FAILED = -2;
int append_log_entry(const char* calling, const char* offending, int status, int errno_value,
                     const char* notes);

// The reporters: log, notice on standard error, pause, terminate(99). When
// the entry could not be written, its Notes and Errno lines follow the
// notice on standard error, so that the reason is not lost.
[[noreturn]] void error(const char* notes, int status);
[[noreturn]] void uerror(const char* notes, int status);
[[noreturn]] void dbherr(const char* notes);

// Waits for `count` changes of the clock's seconds value.
void pause_seconds(int count);

// The common exit: say the last words (below), check that standard output
// got all of its bytes (a status 0 becomes 1 when not, see host_finish_output),
// close every registered file, go back to the start location, send
// standard error to the end of errlog, exit(code).
[[noreturn]] void terminate(int code);

// What a program must say however it ends while a change of its is under
// way (where the user finds what it changed, say): `words` is called with
// the exit code by terminate, first, while standard error is still the
// program's own. Null says nothing.
void set_last_words(void (*words)(int code));

// Says the words set, once, and forgets them (terminate's first step).
void say_last_words(int code);

}  // namespace kesta
