// The real host calls behind the table.
#include <fcntl.h>
#include <unistd.h>

#include "platform/host_calls.h"

extern char** environ;

namespace kesta {

int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t real_read(int handle, void* buffer, size_t count) { return ::read(handle, buffer, count); }
ssize_t real_write(int handle, const void* buffer, size_t count) {
  return ::write(handle, buffer, count);
}
off_t real_lseek(int handle, off_t offset, int whence) { return ::lseek(handle, offset, whence); }
int real_close(int handle) { return ::close(handle); }
int real_spawn(pid_t* child, const char* file, const posix_spawnattr_t* attributes,
               char* const argv[], char* const environment[]) {
  return posix_spawn(child, file, nullptr, attributes, argv, environment);
}

}  // namespace kesta
