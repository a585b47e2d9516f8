// Where the terminal layer's bytes go and where its keys come from.
//
// Screen output goes to one stdio stream (standard output unless a test
// points `term_out` elsewhere); "direct" writes, which the layer makes for
// the bell and echoes, flush that stream first so the bytes stay in order.
// Keys come from `term_keys`, the host's single-key read unless a test
// swaps in a script.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kesta {

// Null means standard output / standard error.
extern std::FILE* term_out;
extern std::FILE* term_err;

std::FILE* term_output();
std::FILE* term_errors();

// Key input: `read_key` is the single-key read (0 starts an extended key,
// HOST_KEY_END ends the input); `read_byte` is the ordinary one-byte read of
// the standard input handle, which on a terminal waits for a whole line
// without echoing it (-1 when it fails).
struct key_source {
  int (*read_key)();
  int (*read_byte)();
};
extern key_source term_keys;

// The host's own readers, which `term_keys` holds at start.
int keyboard_key_reader();
int stdin_byte_reader();

// One key from `term_keys`. At the end of the input the program ends
// through terminate(1): there is nobody left to answer. A read that a stop
// and continue of the job came through paints the screen again and reads
// on.
int term_read_key();

// The same without the end: a key, or HOST_KEY_END.
int term_wait_key();

// One byte from `term_keys.read_byte` the same way: a byte, or -1.
int term_wait_byte();

// Screen text through the stream (buffered), kept for a repaint.
void term_puts(const char* text);
void term_write(const char* bytes, std::size_t count);

// Writes bytes past the stream buffer: the stream is flushed before and after.
void term_write_direct(const char* bytes, std::size_t count);

// What the layer wrote since the screen was last cleared whole is kept, so
// that the screen can be painted again when a shell wrote over it while the
// job was stopped. A caller that repaints the same rows over and over (a
// menu, a question asked again) marks where it starts and goes back to the
// mark before painting them again, so that what is kept stays small.
struct screen_mark {
  unsigned clearing;   // the whole-screen clearing it belongs to
  std::size_t length;
};
void screen_log_clear();        // the screen is about to be cleared whole
void screen_log_add(const char* bytes, std::size_t count);
screen_mark screen_log_mark();
void screen_log_rewind(screen_mark mark);  // nothing after a clearing since
const std::string& screen_log();
void screen_repaint();          // sends what is kept, then flushes

// The bell, written directly.
void term_bell();

// A message of the layer on standard error, unbuffered and without prefix.
void term_error_text(const char* text);

}  // namespace kesta
