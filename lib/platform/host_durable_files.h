// Files replaced whole, so that no reader and no crash sees half of one: a
// new file beside the old one, written, put on the disk, renamed over it.
//
// The first five take host paths as they stand (tools receive them from the
// command line), not the system's drive paths; the copy and the removal take
// system paths (see host_paths.h), as a program of the system names its files.
#pragma once

namespace kesta {

// Creates the file `host_path` for writing; fails when it exists already.
// Mode 0666, or 0600 when `owner_only`, less the umask; not inherited by
// children. Binary. Returns the handle or -1 (errno set).
int host_create_new(const char* host_path, bool owner_only);

// Opens the existing file `host_path` (a device, say) for writing, emptied
// when it is a plain file; binary, not inherited. Returns the handle or -1.
int host_open_existing(const char* host_path);

// Removes the file `host_path`, a new file that is not wanted after all.
// 0 or -1 (errno set).
int host_remove_new(const char* host_path);

// Puts what was written on the handle onto the disk. 0 or -1 (errno set).
int host_sync(int handle);

// Renames `from` to `to` (replacing `to`) and puts the change of their
// directory onto the disk. 0 or -1 (errno set; `to` then is unchanged).
int host_rename_durably(const char* from, const char* to);

// Copies the file `from` to the new file `to` (which must not exist), with
// `from`'s permission bits, and flushes the copy and its directory entry to
// disk: what a program keeps of a file it is about to change in place. The
// copy has its name only once it is whole and on the disk: a stop half-way
// leaves nothing at `to`. On failure nothing is left at `to`, errno tells
// why, and -1 is returned; else 0.
//
// A `watch` hears of the copy as it goes: `step` is called with the bytes
// copied so far (the file's whole size when the file system shares its
// blocks at once); when it answers false the copy stops and fails, errno
// EINTR.
struct host_copy_watch {
  bool (*step)(void* context, long long copied);
  void* context;
};
int host_copy_durably(const char* from, const char* to, const host_copy_watch* watch = nullptr);

// Starts writing to disk, without waiting, the `count` bytes from byte
// `offset` that were written through `handle`: a later host_sync then has
// less left to do. 0 or -1.
int host_start_writeback(int handle, long offset, long count);

// Removes `path` and flushes its directory; 0 or -1.
int host_remove_durably(const char* path);

}  // namespace kesta
