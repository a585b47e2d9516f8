// Replacing files durably, and locks: files replaced whole, so that no
// reader and no crash sees half of one (a new file beside the old one,
// written, put on the disk, renamed over it), temporary files held by their
// writer, and the advisory locks that keep two programs off one file.
//
// The first five take host paths as they stand (tools receive them from the
// command line), not the system's drive paths; the copy and the removal take
// system paths (see host_paths.h), as a program of the system names its files.
#pragma once

#include <string>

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
// `from`'s permission bits (or `mode`, when given), and flushes the copy and
// its directory entry to disk: what a program keeps of a file it is about to change in place. The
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
// `mode` HOST_COPY_MODE_LESS_UMASK gives the copy `from`'s bits less the
// umask, as a new file of the user's gets them.
constexpr int HOST_COPY_MODE_LESS_UMASK = -2;
int host_copy_durably(const char* from, const char* to, const host_copy_watch* watch = nullptr,
                      int mode = -1);

// The name a copy to `to` is made under where the file system has no
// nameless files (`to` with ".partial" after it). A copy that succeeded may
// leave it, a second name of the copy, when it could not be removed; the
// next copy to `to` removes it first.
std::string host_copy_partial_name(const char* to);

// Starts writing to disk, without waiting, the `count` bytes from byte
// `offset` that were written through `handle`: a later host_sync then has
// less left to do. 0 or -1.
int host_start_writeback(int handle, long offset, long count);

// Removes `path` and flushes its directory; 0 or -1.
int host_remove_durably(const char* path);

// What a set of files replaced together needs (host paths, as above).
//
// Creates the new file `host_path` as host_create_new does and holds an
// exclusive lock on it until the handle is closed: the sign to every other
// run that a live program owns it. -1 with EEXIST when the name is taken, or
// was taken from under it by a run clearing leftovers; -1 with errno when
// the lock cannot be had at all (nothing is left at the name then).
int host_create_held(const char* host_path, bool owner_only);

// Opens the existing plain file `host_path` for reading and writing and
// takes the lock host_create_held takes. The handle, or -1: errno EAGAIN
// when a live program holds it.
int host_hold_existing(const char* host_path);

// Removes `host_path` when it is a plain file that no live program holds
// (see host_create_held). 1 removed, 0 held by a live program or not a plain
// file, -1 failed (errno set).
int host_remove_unheld(const char* host_path);

// Gives the file open on `handle` the permission bits, and where the system
// permits the owner and group, of the file at `old_host_path`: a replaced
// file keeps them. 0, or -1 when the bits cannot be set.
int host_take_mode_and_owner(int handle, const char* old_host_path);

// Gives the file `from` the second name `to` (which must not exist) and
// flushes their directory. 0 or -1 (errno set).
int host_link_durably(const char* from, const char* to);

// Flushes the directory holding `host_path`, so that a name just made there
// survives a crash. 0 or -1.
int host_sync_directory(const char* host_path);

// Locks.
//
// Advisory locks that keep two programs of this system off one file at once.
// Open file description locks on the whole file: they belong to the open
// handle (so they hold across threads and within one process's two opens),
// and the kernel drops them when the handle is closed or the program ends
// in any way. They never wait: a lock another program holds is refused at
// once, so the caller can say so. Programs that take no locks (the old
// system's own) are not kept out.

enum class host_lock_kind { shared, exclusive };

enum class host_lock_result {
  taken,
  held_elsewhere,  // another open of the file holds a lock that conflicts
  failed,          // the lock could not be asked for (errno says why)
};

// Takes a lock of `kind` on the whole file of an open handle. A shared lock
// needs the handle open for reading, an exclusive one for writing.
host_lock_result host_lock(int handle, host_lock_kind kind);

// Gives back a lock this handle holds (closing the handle does it too).
void host_unlock(int handle);

// A lock on the file a host path names, held while `handle` is open.
struct host_path_lock {
  int handle = -1;   // -1: nothing is held
  host_lock_result result = host_lock_result::taken;
};

// Opens the plain file that `host_path` leads to (for writing when the lock
// is exclusive) and takes a lock of `kind` on it. The file locked is the one
// the name leads to once the lock is held: a writer that put another file
// in its place by a rename meanwhile (and then let go of the old one) is
// not missed, the open is made again. Close the handle to give the lock
// back. With no file yet, an exclusive lock is taken on the folder it is to
// go in instead (writers that find no file go one at a time; the file the
// first one makes is locked by name by the next). Where there is nothing
// to lock (no file for a reader, not a plain file, or one this program may
// not open so) the result is `taken` with no handle: the caller's own
// checks see to that file.
host_path_lock host_lock_path(const char* host_path, host_lock_kind kind);

// Gives the file open on `handle` the `count` zero bytes from byte `offset`
// as blocks reserved without writing them (they read as zeros; the file
// grows to offset + count). 1 done; 0 when the file system or the file (a
// pipe, a device) cannot, and the caller writes the zeros itself; -1 failed
// (errno set: ENOSPC when the disk has no room for them).
int host_reserve_zeros(int handle, long long offset, long long count);

}  // namespace kesta
