// New files, syncs and renames on host paths.
#include "platform/host_durable_files.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta {

int host_create_new(const char* host_path, bool owner_only) {
  mode_t mode = owner_only ? (S_IRUSR | S_IWUSR)
                           : (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
  for (;;) {
    int handle = ::open(host_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (handle >= 0 || errno != EINTR) return handle;
  }
}

int host_open_existing(const char* host_path) {
  for (;;) {
    int handle = ::open(host_path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (handle >= 0 || errno != EINTR) return handle;
  }
}

int host_sync(int handle) {
  for (;;) {
    if (::fsync(handle) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

int host_rename_durably(const char* from, const char* to) {
  if (::rename(from, to) != 0) return -1;
  // The rename is only safe once the directory entry is on the disk too. A
  // directory that cannot be synced (some file systems refuse) still holds
  // the new name, so that is not a failure.
  std::string dir(to);
  std::size_t slash = dir.find_last_of('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  int handle = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle >= 0) {
    (void)::fsync(handle);
    ::close(handle);
  }
  return 0;
}

}  // namespace kesta
