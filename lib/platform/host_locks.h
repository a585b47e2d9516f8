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

}  // namespace kesta
