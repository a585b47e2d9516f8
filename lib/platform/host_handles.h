// Descriptors, reads and writes: file handles of the host with the text and
// binary modes the system expects, stdio streams on them, and the end of a
// program's standard output.
//
// Handles are the host's file descriptors: lowest free number first, 2 is
// standard error. Text mode turns CR LF into LF on reading and LF into CR LF on
// writing; binary mode passes bytes unchanged. A file without its owner-write
// bit counts as read-only: opening it for writing fails, even for root.
// Handles the layer did not open itself (0, 1 and 2 at start among them) are
// binary until host_set_binary says otherwise, like the stdio streams on them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/file_position.h"

namespace kesta {

// Open modes, in the numbering of the system's C library.
constexpr int HOST_O_RDONLY = 0x0000;
constexpr int HOST_O_WRONLY = 0x0001;
constexpr int HOST_O_RDWR   = 0x0002;
constexpr int HOST_O_APPEND = 0x0008;
constexpr int HOST_O_CREAT  = 0x0100;
constexpr int HOST_O_TRUNC  = 0x0200;
constexpr int HOST_O_EXCL   = 0x0400;
constexpr int HOST_O_TEXT   = 0x4000;
constexpr int HOST_O_BINARY = 0x8000;
// The host's own, for names the system chooses (host_chosen_names.h): a
// final symbolic link is not followed; anything but a plain file is refused
// (errno ENODEV) without waiting on it.
constexpr int HOST_O_NOFOLLOW = 0x10000;
constexpr int HOST_O_PLAIN_ONLY = 0x20000;

// Permission of a created file (the system's S_IREAD / S_IWRITE).
constexpr int HOST_S_IREAD  = 0x0100;
constexpr int HOST_S_IWRITE = 0x0080;

// Seek origins.
constexpr int HOST_SEEK_SET = 0;
constexpr int HOST_SEEK_CUR = 1;
constexpr int HOST_SEEK_END = 2;

// Opens a system path (see host_paths.h). Text mode unless HOST_O_BINARY.
// Returns the handle or -1.
int host_open(const char* path, int oflag, int pmode);

// The same for a host path taken as it stands (our own tools take Linux
// paths, where "\" and "X:" are parts of names).
int host_open_native(const char* host_path, int oflag, int pmode);

// The same, with permission no wider than that of the file at `model_path`
// for reading and writing (all of it when that cannot be read): a new file
// is created so (the umask narrows it further), a plain file already there
// is narrowed to it. For a file that tells of another: an error file of a
// source says as much as the source.
int host_open_like(const char* host_path, int oflag, const char* model_path);

// Reads or writes up to `count` bytes in the handle's mode. Returns the bytes
// read or written (in text mode: as the program sees them), or -1.
int host_read(int handle, void* buffer, unsigned count);
int host_write(int handle, const void* buffer, unsigned count);

// Reads or writes up to `count` bytes at byte `offset` of a binary handle,
// leaving its position where it is. Returns the bytes moved, or -1.
int host_read_at(int handle, void* buffer, unsigned count, file_position offset);
int host_write_at(int handle, const void* buffer, unsigned count, file_position offset);

// Moves the position; returns the new position or -1.
file_position host_seek(int handle, file_position offset, int origin);

// Bytes in the file of an open handle, or -1.
std::int64_t host_handle_size(int handle);

// Cuts the file of a handle open for writing to length 0; 0 or -1.
int host_truncate(int handle);

// Cuts (or extends with zeros) the file of a handle to `length` bytes; 0 or -1.
int host_truncate_at(int handle, file_position length);

// Closes a handle; returns 0 or -1.
int host_close(int handle);

// True when `handle` is an open handle of the process.
bool host_handle_in_use(int handle);

// Moves an open handle to the number `to` (closing what was there), keeping
// its mode. Returns `to` or -1.
int host_move_handle(int from, int to);

// Sets the mode of an open handle (text when `binary` is false).
void host_set_binary(int handle, bool binary);
bool host_is_binary(int handle);

// A stdio stream on a handle that inherits the handle's mode. Closing the
// stream closes the handle. Returns null on failure.
std::FILE* host_fdopen(int handle, const char* mode);

// Handle number under a stream, or -1.
int host_stream_handle(std::FILE* stream);

// True while a stream made by host_fdopen has not been closed.
bool host_stream_is_open(std::FILE* stream);

// Flushes standard output and checks that all of it got there (a full disk,
// /dev/full, a file past its size limit). When it did not, one line on
// standard error says so, "NAME: cannot write standard output: reason", and
// a status of 0 becomes 1: output that was lost is never a success. Another
// status tells of a failure already and is kept. Every program's end goes
// through it (the common exit does it for the system's programs).
int host_finish_output(int status);

// Tells host_finish_output that the program has said already, in its own
// words, that its standard output failed: the status still becomes 1, and
// no second line follows.
void host_output_failure_said();

}  // namespace kesta
