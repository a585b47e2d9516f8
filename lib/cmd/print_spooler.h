// Printing a file through the installation's print command.
#pragma once

namespace kesta {

// The print command: SPOOLER, or PRINT when it is unset or empty.
const char* spooler_command();

// Runs "$SPOOLER name $SPOOLDEV" through the interpreter, on the file's
// drive and in its directory, then puts the caller's drive and directory
// back. Returns 1 when the command was run, its result (run_shell's) in
// `status` when that is given; 0 when the drive could not be selected or the
// directory not entered (nothing printed).
int spool_file(const char* path, int* status = nullptr);

}  // namespace kesta
