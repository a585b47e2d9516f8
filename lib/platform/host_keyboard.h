// Single-key reads from the console.
//
// A key is read without echo and without line buffering; the terminal is in
// that mode only for the read itself. The terminal's erase character arrives
// as 8. Cursor, editing and function keys arrive as 0 followed by the key's PC
// scan code, and so do Alt and a letter or digit (ESC and the key at once); a
// lone ESC arrives as 27. A UTF-8 character is one key: its first byte (the
// bytes after it are taken with it). Input that is not a terminal is read
// byte by byte as it is.
#pragma once

namespace kesta {

// Value of the read at the end of input: no key has it.
constexpr int HOST_KEY_END = -1;

// Value of a read that a job-control stop and continue came through (also
// one since the last read): the terminal has the read's mode again, but
// what was on the screen may be gone. The caller paints it and reads again.
constexpr int HOST_KEY_RESUMED = -2;

// Scan codes of the extended keys, as the second value after 0.
constexpr int SCAN_F1 = 59, SCAN_F2 = 60, SCAN_F3 = 61, SCAN_F4 = 62, SCAN_F5 = 63,
              SCAN_F6 = 64, SCAN_F7 = 65, SCAN_F8 = 66, SCAN_F9 = 67, SCAN_F10 = 68,
              SCAN_F11 = 133, SCAN_F12 = 134;
constexpr int SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_LEFT = 75,
              SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81,
              SCAN_INSERT = 82, SCAN_DELETE = 83;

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
