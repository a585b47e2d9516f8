// Advisory locks that keep two programs of this system off one file at once.
//
// Open file description locks on the whole file: they belong to the open
// handle (so they hold across threads and within one process's two opens),
// and the kernel drops them when the handle is closed or the program ends
// in any way. They never wait: a lock another program holds is refused at
// once, so the caller can say so. Programs that take no locks (the old
// system's own) are not kept out.
#pragma once

namespace kesta {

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

}  // namespace kesta
