// Copies and flushes that survive a crash: what a program needs to keep the
// original bytes of a file it is about to change in place.
#pragma once

namespace kesta {

// Copies the file `from` to the new file `to` (which must not exist), with
// `from`'s permission bits, and flushes the copy and its directory entry to
// disk. On failure nothing is left at `to`, errno tells why, and -1 is
// returned; else 0. Both are system paths (see host_paths.h).
int host_copy_durably(const char* from, const char* to);

// Starts writing to disk, without waiting, the `count` bytes from byte
// `offset` that were written through `handle`: a later host_sync then has
// less left to do. 0 or -1.
int host_start_writeback(int handle, long offset, long count);

// Flushes what was written through `handle` to disk; 0 or -1.
int host_sync(int handle);

// Removes `path` and flushes its directory; 0 or -1.
int host_remove_durably(const char* path);

}  // namespace kesta
