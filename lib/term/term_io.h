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
// through terminate(1): there is nobody left to answer.
int term_read_key();

// Writes bytes past the stream buffer: the stream is flushed before and after.
void term_write_direct(const char* bytes, std::size_t count);

// The bell, written directly.
void term_bell();

// A message of the layer on standard error, unbuffered and without prefix.
void term_error_text(const char* text);

}  // namespace kesta
