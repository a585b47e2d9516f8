// The real host calls behind the table.
#include <cstdio>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
  // The null argument means no file actions, so the child inherits every handle not marked
  // close-on-exec. A failure comes back as the error number itself, not as -1 with errno.
  return posix_spawn(child, file, nullptr, attributes, argv, environment);
}
int real_fsync(int handle) { return ::fsync(handle); }
int real_ftruncate(int handle, off_t length) { return ::ftruncate(handle, length); }
int real_rename(const char* from, const char* to) { return std::rename(from, to); }
int real_unlink(const char* path) { return ::unlink(path); }
int real_dup2(int from, int to) { return ::dup2(from, to); }
int real_fchmod(int handle, mode_t mode) { return ::fchmod(handle, mode); }
// The request is made on the destination, with the source as its argument, hence the swapped
// order.
int real_clone(int in, int out) { return ::ioctl(out, FICLONE, in); }
ssize_t real_copy_range(int in, int out, size_t count) {
  // With null offsets the kernel uses and advances both handles' own positions, so repeated calls
  // carry on where the last one stopped, and so can a plain read and write after them.
  return ::copy_file_range(in, nullptr, out, nullptr, count, 0);
}
ssize_t real_read_at(int handle, void* buffer, size_t count, off_t offset) {
  return ::pread(handle, buffer, count, offset);
}
ssize_t real_write_at(int handle, const void* buffer, size_t count, off_t offset) {
  return ::pwrite(handle, buffer, count, offset);
}
int real_lock(int handle, short kind) {
  // Zeroed because F_OFD_SETLK demands l_pid 0; l_start 0 with l_len 0 covers the file to its end,
  // however far it grows.
  struct flock whole = {};
  whole.l_type = kind;
  whole.l_whence = SEEK_SET;
  return ::fcntl(handle, F_OFD_SETLK, &whole);
}
int real_link(const char* from, const char* to) { return ::link(from, to); }
int real_fchown(int handle, uid_t owner, gid_t group) { return ::fchown(handle, owner, group); }

int real_lock_folder(int handle) { return ::flock(handle, LOCK_EX | LOCK_NB); }
int real_reserve(int handle, off_t offset, off_t length) { return ::fallocate(handle, 0, offset, length); }

int real_exists(const char* path) { return ::access(path, F_OK); }
int real_fstat(int handle, struct stat* info) { return ::fstat(handle, info); }

}  // namespace kesta
