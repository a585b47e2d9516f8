// The terminal and keys: whether a handle is a terminal, and the single-key
// read from the console.
//
// A key is read without echo and without line buffering; the terminal is in
// that mode only for the read itself. The terminal's erase character arrives
// as 8. Cursor, editing and function keys arrive as 0 followed by the key's PC
// scan code, and so do Alt and a letter or digit (ESC and the key at once); a
// lone ESC arrives as 27. A UTF-8 character is one key: its first byte (the
// bytes after it are taken with it). Input that is not a terminal is read
// byte by byte as it is.
#pragma once

#include "platform/key_decoder.h"   // the scan codes of the extended keys

namespace kesta {

// True when `handle` is a terminal: tools show progress only to a person.
bool host_is_terminal(int handle);

// True when both handles are open on one and the same terminal: a progress
// line written to one would mix with what is written to the other.
bool host_same_terminal(int first, int second);

// The window of the terminal at `handle`, in columns and rows, as the
// kernel knows it; false when `handle` is no terminal or has no size (0 by 0).
bool host_window_size(int handle, int* columns, int* rows);

// Value of the read at the end of input: no key has it.
constexpr int HOST_KEY_END = -1;

// Value of a read that a job-control stop and continue came through (also
// one since the last read): the terminal has the read's mode again, but
// what was on the screen may be gone. The caller paints it and reads again.
constexpr int HOST_KEY_RESUMED = -2;

// Reads one key (0 to 255), or the second value of an extended key, or
// HOST_KEY_END, or HOST_KEY_RESUMED.
int host_read_key();

// The ordinary read of one byte, as the message line's help wait makes it:
// on a terminal the wait ends at the end of a line, as a line read does,
// but nothing typed is echoed (an echoed line end would scroll the screen)
// and the rest of the line is not left over for the next key. Returns the
// line's first byte, or -1 at the end of input, or HOST_KEY_RESUMED (the
// line is to be read again). Input that is not a terminal gives one byte as
// it is.
int host_read_line_byte();

// Puts the terminal back in the mode it had before the first read (also run
// at exit and on fatal signals).
void host_restore_terminal();

// Makes the interrupt key (Ctrl-C) ignored, or back to its default.
void host_ignore_interrupt(bool ignore);

}  // namespace kesta
