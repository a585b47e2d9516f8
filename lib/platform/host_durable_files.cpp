// New files, copies, syncs, renames and removals that survive a crash.
#include "platform/host_durable_files.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/host_paths.h"

namespace kesta {
namespace {

constexpr std::size_t COPY_CHUNK = 8 << 20;

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The directory entry of a new, renamed or removed file is only safe once
// the directory itself is on the disk.
int sync_directory_of(const std::string& path) {
  int dir = host_calls.open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir < 0) return -1;
  int result = host_calls.fsync(dir);
  int saved = errno;
  host_calls.close(dir);
  errno = saved;
  return result;
}

bool write_all(int handle, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t put = host_calls.write(handle, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

// Starts writing to disk what was just copied, so that the disk works while
// the copy goes on and the closing flush has less left to do.
void start_writeback(int out, off_t from, off_t count) {
  (void)::sync_file_range(out, from, count, SYNC_FILE_RANGE_WRITE);
}

// Tells the watch how far the copy is; false (errno EINTR) when it says stop.
bool go_on(const host_copy_watch* watch, off_t done) {
  if (watch == nullptr || watch->step(watch->context, static_cast<long long>(done))) return true;
  errno = EINTR;
  return false;
}

// The bytes of `in` into `out`: shared blocks where the file system can
// (nothing to write), else copied in the kernel, else through a buffer.
bool copy_bytes(int in, int out, off_t size, const host_copy_watch* watch) {
  if (!go_on(watch, 0)) return false;
  if (host_calls.clone(in, out) == 0) return go_on(watch, size);
  off_t done = 0;
  for (;;) {
    ssize_t moved = host_calls.copy_range(in, out, COPY_CHUNK);
    if (moved == 0) return true;
    if (moved > 0) {
      start_writeback(out, done, moved);
      done += moved;
      if (!go_on(watch, done)) return false;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;
  }
  std::vector<char> buffer(COPY_CHUNK);
  for (;;) {
    ssize_t got = host_calls.read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    start_writeback(out, done, got);
    done += got;
    if (!go_on(watch, done)) return false;
  }
}

// A new file in the folder of `target` that has no name until it is
// complete, so that a copy stopped half-way (kill -9, a file size limit)
// leaves nothing a later run could take for the whole copy. Where the file
// system has no nameless files, a name of its own (`partial`) stands in.
int open_nameless_beside(const std::string& target, std::string* partial) {
  partial->clear();
  int out = host_calls.open(directory_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (out >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return out;
  *partial = host_copy_partial_name(target.c_str());
  host_calls.unlink(partial->c_str());   // left by a copy that was stopped
  return host_calls.open(partial->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

// Gives the complete file its name; fails with EEXIST when the name is taken.
int give_name(int out, const std::string& partial, const std::string& target) {
  if (!partial.empty()) return ::link(partial.c_str(), target.c_str());
  std::string self = "/proc/self/fd/" + std::to_string(out);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // No /proc: the call that needs no path (allowed to root).
  return ::linkat(out, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH);
}

// The permission bits of a copy of a file with `source_mode`.
mode_t copy_mode(mode_t source_mode, int mode) {
  if (mode >= 0) return static_cast<mode_t>(mode);
  mode_t bits = source_mode & 0777;
  if (mode == HOST_COPY_MODE_LESS_UMASK) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    bits &= ~mask;
  }
  return bits;
}

}  // namespace

int host_create_new(const char* host_path, bool owner_only) {
  mode_t mode = owner_only ? (S_IRUSR | S_IWUSR)
                           : (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
  for (;;) {
    int handle = host_calls.open(host_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (handle >= 0 || errno != EINTR) return handle;
  }
}

int host_open_existing(const char* host_path) {
  for (;;) {
    int handle = host_calls.open(host_path, O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
    if (handle >= 0 || errno != EINTR) return handle;
  }
}

int host_remove_new(const char* host_path) {
  return host_calls.unlink(host_path) == 0 ? 0 : -1;
}

int host_sync(int handle) {
  for (;;) {
    if (host_calls.fsync(handle) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

int host_rename_durably(const char* from, const char* to) {
  if (host_calls.rename(from, to) != 0) return -1;
  // A directory that cannot be synced (some file systems refuse) still holds
  // the new name, so that is not a failure.
  (void)sync_directory_of(to);
  return 0;
}

std::string host_copy_partial_name(const char* to) { return std::string(to) + ".partial"; }

int host_copy_durably(const char* from, const char* to, const host_copy_watch* watch, int mode) {
  std::string source = host_path_from(from);
  std::string target = host_path_from(to);
  struct stat info{};
  if (::lstat(target.c_str(), &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  int in = host_calls.open(source.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (in < 0) return -1;
  if (::fstat(in, &info) != 0) {
    int saved = errno;
    host_calls.close(in);
    errno = saved;
    return -1;
  }
  std::string partial;
  int out = open_nameless_beside(target, &partial);
  if (out < 0) {
    int saved = errno;
    host_calls.close(in);
    errno = saved;
    return -1;
  }
  bool whole = copy_bytes(in, out, info.st_size, watch) &&
               host_calls.fchmod(out, copy_mode(info.st_mode, mode)) == 0 &&
               host_calls.fsync(out) == 0;
  bool named = whole && give_name(out, partial, target) == 0;
  int saved = errno;
  host_calls.close(out);
  host_calls.close(in);
  if (!partial.empty()) host_calls.unlink(partial.c_str());
  if (named && sync_directory_of(target) == 0) return 0;
  if (named) {
    saved = errno;
    host_calls.unlink(target.c_str());
  }
  errno = saved;
  return -1;
}

int host_start_writeback(int handle, long offset, long count) {
  return ::sync_file_range(handle, offset, count, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : -1;
}

int host_remove_durably(const char* path) {
  std::string target = host_path_from(path);
  if (host_calls.unlink(target.c_str()) != 0) return -1;
  return sync_directory_of(target);
}

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file open on `handle` still has the name `host_path`: 1, 0 when
// another file took the name, -1 (errno set) when that cannot be told.
int still_named(int handle, const char* host_path) {
  struct stat open_file{}, named{};
  if (host_calls.fstat(handle, &open_file) != 0) return -1;
  if (::lstat(host_path, &named) != 0) return errno == ENOENT ? 0 : -1;
  return same_file(open_file, named) ? 1 : 0;
}

}  // namespace

int host_create_held(const char* host_path, bool owner_only) {
  int handle = host_create_new(host_path, owner_only);
  if (handle < 0) return -1;
  if (host_calls.lock(handle, F_WRLCK) != 0) {
    int error = errno;
    host_calls.close(handle);
    // Held already: a run clearing leftovers took it between the create
    // and the lock, and removes it. Otherwise the name is ours to remove.
    if (error == EAGAIN || error == EACCES) {
      errno = EEXIST;
    } else {
      host_calls.unlink(host_path);
      errno = error;
    }
    return -1;
  }
  if (int named = still_named(handle, host_path); named != 1) {
    // A run clearing leftovers took the name; or the status of the new
    // file cannot be had, which says nothing of another program.
    int error = named == 0 ? EEXIST : errno;
    // Held by its lock since it was made, the name is still its own then.
    if (named < 0) host_calls.unlink(host_path);
    host_calls.close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

int host_hold_existing(const char* host_path) {
  int handle = host_calls.open(host_path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (handle < 0) return -1;
  struct stat info{};
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || host_calls.lock(handle, F_WRLCK) != 0) {
    int error = S_ISREG(info.st_mode) ? errno : EINVAL;
    if (error == EACCES) error = EAGAIN;
    host_calls.close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

int host_remove_unheld(const char* host_path) {
  int handle = host_calls.open(host_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (handle < 0) return errno == ENOENT ? 0 : -1;
  struct stat info{};
  int result = 0;
  if (::fstat(handle, &info) != 0) {
    result = -1;
  } else if (S_ISREG(info.st_mode) && host_calls.lock(handle, F_RDLCK) == 0) {
    // Held by this read lock, the file cannot be taken by its writer
    // meanwhile; the name is removed only while it is still this file.
    int named = still_named(handle, host_path);
    if (named < 0) result = -1;
    if (named == 1) result = host_calls.unlink(host_path) == 0 ? 1 : -1;
  }
  int saved = errno;
  host_calls.close(handle);
  errno = saved;
  return result;
}

int host_take_mode_and_owner(int handle, const char* old_host_path) {
  struct stat old{};
  if (::stat(old_host_path, &old) != 0) return -1;
  // A user who does not own the old file cannot give it away, and may
  // still give it a group of his: the new file then is the user's own.
  if (host_calls.fchown(handle, old.st_uid, old.st_gid) != 0)
    (void)host_calls.fchown(handle, static_cast<uid_t>(-1), old.st_gid);
  return host_calls.fchmod(handle, old.st_mode & 0777) == 0 ? 0 : -1;
}

int host_link_durably(const char* from, const char* to) {
  if (host_calls.link(from, to) != 0) return -1;
  (void)sync_directory_of(to);
  return 0;
}

int host_sync_directory(const char* host_path) { return sync_directory_of(host_path); }

int host_reserve_zeros(int handle, long long offset, long long count) {
  if (count <= 0) return 1;
  for (;;) {
    if (host_calls.reserve(handle, static_cast<off_t>(offset), static_cast<off_t>(count)) == 0) return 1;
    if (errno == EINTR) continue;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == ENODEV || errno == ESPIPE ? 0 : -1;
  }
}

}  // namespace kesta
