// The one place through which the host layer calls the host for files and
// programs: open, read, write, lseek, close and spawn.
//
// The entries are the real calls. A test build may link an object of its
// own that defines the table instead (host_call_faults.cpp), so that any
// one call can be made to fail and every error path is walked, not read.
#pragma once

#include <spawn.h>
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

}  // namespace kesta
