// Files replaced whole, so that no reader and no crash sees half of one: a
// new file beside the old one, written, put on the disk, renamed over it.
//
// These take host paths as they stand (tools receive them from the command
// line), not the system's drive paths.
#pragma once

namespace kesta {

// Creates the file `host_path` for writing; fails when it exists already.
// Mode 0666, or 0600 when `owner_only`, less the umask; not inherited by
// children. Binary. Returns the handle or -1 (errno set).
int host_create_new(const char* host_path, bool owner_only);

// Opens the existing file `host_path` (a device, say) for writing, emptied
// when it is a plain file; binary, not inherited. Returns the handle or -1.
int host_open_existing(const char* host_path);

// Puts what was written on the handle onto the disk. 0 or -1 (errno set).
int host_sync(int handle);

// Renames `from` to `to` (replacing `to`) and puts the change of their
// directory onto the disk. 0 or -1 (errno set; `to` then is unchanged).
int host_rename_durably(const char* from, const char* to);

}  // namespace kesta
