// The one place through which the host layer calls the host for files and
// programs: open, read, write, lseek, close, spawn, and what durable writes
// need besides (fsync, ftruncate, rename, unlink, dup2, fchmod, the kernel's
// two ways of copying a file: clone and copy_file_range, and reads and
// writes at a position: pread and pwrite, the advisory lock on a file, and
// what a set of files replaced together needs: a second name for a file
// and the owner of a new one, the status of an open file, and blocks reserved for a file without writing them).
//
// The entries are the real calls. A test build may link an object of its
// own that defines the table instead (host_call_faults.cpp), so that any
// one call can be made to fail and every error path is walked, not read.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace kesta {

struct host_call_table {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int handle, void* buffer, size_t count);
  ssize_t (*write)(int handle, const void* buffer, size_t count);
  off_t (*lseek)(int handle, off_t offset, int whence);
  int (*close)(int handle);
  int (*spawn)(pid_t* child, const char* file, const posix_spawnattr_t* attributes,
               char* const argv[], char* const environment[]);
  int (*fsync)(int handle);
  int (*ftruncate)(int handle, off_t length);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*dup2)(int from, int to);
  int (*fchmod)(int handle, mode_t mode);
  // `out` made to share the blocks of `in` (0), or -1 where the file system
  // cannot.
  int (*clone)(int in, int out);
  // Up to `count` bytes from `in` to `out` at their positions; the bytes
  // moved, 0 at the end, or -1.
  ssize_t (*copy_range)(int in, int out, size_t count);
  // Reads / writes at byte `offset` without moving the handle's position.
  ssize_t (*read_at)(int handle, void* buffer, size_t count, off_t offset);
  ssize_t (*write_at)(int handle, const void* buffer, size_t count, off_t offset);
  // An open file description lock on the whole file, taken at once or not at
  // all (fcntl F_OFD_SETLK with F_RDLCK, F_WRLCK or F_UNLCK); 0 or -1.
  int (*lock)(int handle, short kind);
  // A second name for the file `from` (never replacing `to`); 0 or -1.
  int (*link)(const char* from, const char* to);
  // Owner and group of an open file (-1 leaves one as it is); 0 or -1.
  int (*fchown)(int handle, uid_t owner, gid_t group);
  // An exclusive lock on a folder open for reading, at once or not at all
  // (flock LOCK_EX | LOCK_NB); 0 or -1.
  int (*lock_folder)(int handle);
  // Whether a name leads to a file (access F_OK); 0 or -1.
  int (*exists)(const char* path);
  // The status of an open file; 0 or -1.
  int (*fstat)(int handle, struct stat* info);
  // Blocks reserved for bytes offset .. offset + length - 1 of a file, which
  // read as zeros and grow it (fallocate); 0 or -1.
  int (*reserve)(int handle, off_t offset, off_t length);
};

extern const host_call_table host_calls;

// The real calls, for a table that wraps them.
int real_open(const char* path, int flags, mode_t mode);
ssize_t real_read(int handle, void* buffer, size_t count);
ssize_t real_write(int handle, const void* buffer, size_t count);
off_t real_lseek(int handle, off_t offset, int whence);
int real_close(int handle);
int real_spawn(pid_t* child, const char* file, const posix_spawnattr_t* attributes,
               char* const argv[], char* const environment[]);
int real_fsync(int handle);
int real_ftruncate(int handle, off_t length);
int real_rename(const char* from, const char* to);
int real_unlink(const char* path);
int real_dup2(int from, int to);
int real_fchmod(int handle, mode_t mode);
int real_clone(int in, int out);
ssize_t real_copy_range(int in, int out, size_t count);
ssize_t real_read_at(int handle, void* buffer, size_t count, off_t offset);
ssize_t real_write_at(int handle, const void* buffer, size_t count, off_t offset);
int real_lock(int handle, short kind);
int real_link(const char* from, const char* to);
int real_fchown(int handle, uid_t owner, gid_t group);
int real_lock_folder(int handle);
int real_exists(const char* path);
int real_fstat(int handle, struct stat* info);
int real_reserve(int handle, off_t offset, off_t length);

}  // namespace kesta
