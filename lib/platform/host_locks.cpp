// Whole-file open file description locks through the host-call table, so
// that the fault walk can refuse them too.
#include "platform/host_locks.h"

#include <cerrno>

#include <fcntl.h>

#include "platform/host_calls.h"

namespace kesta {

host_lock_result host_lock(int handle, host_lock_kind kind) {
  const short type = kind == host_lock_kind::shared ? F_RDLCK : F_WRLCK;
  if (host_calls.lock(handle, type) == 0) return host_lock_result::taken;
  if (errno == EAGAIN || errno == EACCES) return host_lock_result::held_elsewhere;
  return host_lock_result::failed;
}

void host_unlock(int handle) {
  const int saved = errno;
  host_calls.lock(handle, F_UNLCK);
  errno = saved;
}

}  // namespace kesta
