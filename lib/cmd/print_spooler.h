// Printing a file through the installation's print command.
#pragma once

namespace kesta {

// Runs "$SPOOLER name $SPOOLDEV" (SPOOLER defaults to PRINT) through the
// interpreter, on the file's drive and in its directory, then puts the
// caller's drive and directory back. Returns 1 when the command was run (its
// result is not looked at; a line too long for the interpreter prints
// nothing), 0 when the drive could not be selected or the directory not
// entered (nothing printed).
int spool_file(const char* path);

}  // namespace kesta
