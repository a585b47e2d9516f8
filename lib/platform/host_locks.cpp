// Whole-file open file description locks through the host-call table, so
// that the fault walk can refuse them too.
#include "platform/host_durable_files.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/host_calls.h"
#include "platform/host_handles.h"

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

namespace {

// Renames that keep replacing the file faster than it can be locked are
// taken as another program holding it.
constexpr int LOCK_ATTEMPTS = 100;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The folder a file of `host_path` goes in.
std::string folder_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// With no file yet, a writer holds the folder it is to go in: writers that
// found no file go one at a time, and the file the first one makes is the
// one the next locks by name. -1 with errno when the folder is held or
// cannot be locked; -2 when there is no folder to hold (the write fails
// on its own).
int lock_folder(const std::string& host_path, host_lock_result* result) {
  int handle = host_calls.open(folder_of(host_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (handle < 0) return -2;
  if (host_calls.lock_folder(handle) == 0) return handle;
  int saved = errno;
  host_calls.close(handle);
  errno = saved;
  *result = saved == EWOULDBLOCK ? host_lock_result::held_elsewhere : host_lock_result::failed;
  return -1;
}

}  // namespace

host_path_lock host_lock_path(const char* host_path, host_lock_kind kind) {
  const int access = kind == host_lock_kind::exclusive ? HOST_O_RDWR : HOST_O_RDONLY;
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    struct stat named;
    if (host_path == nullptr) return {};
    if (::stat(host_path, &named) != 0) {
      if (errno != ENOENT || kind != host_lock_kind::exclusive) return {};
      host_lock_result result = host_lock_result::taken;
      int folder = lock_folder(host_path, &result);
      if (folder == -2) return {};
      if (folder == -1) return {-1, result};
      if (::stat(host_path, &named) != 0) return {folder, host_lock_result::taken};
      host_calls.close(folder);   // made meanwhile: that file is the one to lock
      continue;
    }
    if (!S_ISREG(named.st_mode)) return {};
    int handle = host_open_native(host_path, access | HOST_O_BINARY, 0);
    if (handle < 0) return {};
    host_lock_result result = host_lock(handle, kind);
    if (result != host_lock_result::taken) {
      int saved = errno;
      host_close(handle);
      errno = saved;
      return {-1, result};
    }
    struct stat locked, now;
    if (::fstat(handle, &locked) == 0 && ::stat(host_path, &now) == 0 && same_file(locked, now))
      return {handle, host_lock_result::taken};
    host_close(handle);
  }
  errno = EAGAIN;
  return {-1, host_lock_result::held_elsewhere};
}

}  // namespace kesta
