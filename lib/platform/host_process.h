// Starting outside programs and waiting for them.
#pragma once

namespace kesta {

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

}  // namespace kesta
