// Test builds only: the host-call table with one chosen call failing.
//
// KESTA_HOST_FAULT="N:E" fails the Nth call through the table (counted from
// 1 over every kind) with errno E; "N:short" makes it, when it is a write of
// two bytes or more, write half and report that; "N:full" is a disk filling
// up: that write is short and every later write fails with ENOSPC;
// "N:kill" kills the program with SIGKILL just before the Nth call, as a
// user's kill -9 or a power cut would stop it there; "N:stop" stops it
// there (SIGSTOP) until a SIGCONT, so that a test runs another program in
// between. A second failure may follow after a comma, "N:E,M:F" with M
// past N: the Mth call fails with errno F too, for a failure met only on
// the way that another failure opens.
// KESTA_HOST_CALL_LOG=FILE
// appends the kind of every call made ("open", "read", "write", "lseek",
// "close", "spawn", "fsync", "ftruncate", "rename", "unlink", "dup2",
// "fchmod", "clone", "copy_range", "read_at", "write_at", "lock", "link",
// "fchown", "lock_folder", "exists", "fstat", "reserve"), one a line, so
// that a test knows what to walk. A copy_range or a write_at that comes up
// short, like a write, moves half; a reserve planned short finds no room
// (ENOSPC), and with "full" the writes after it fail too.
//
// Linked as an object into test programs ahead of kesta_platform, so that
// its table is the one they use; the programs users get never contain it.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(host_calls, faults)

namespace kesta {
namespace {

// Far above what the programs use, so that the log never takes a number
// the program would have had.
constexpr int LOG_HANDLE_FLOOR = 200;

struct fault_plan {
  bool read = false;
  long at = 0;             // 0: no call fails
  int error = 0;
  bool short_write = false;
  bool kill = false;        // the program dies before the call
  bool stop = false;        // the program stops before the call
  bool disk_full = false;   // with short_write: the later writes fail
  bool full_now = false;
  long also_at = 0;        // the second failing call, 0 for none
  int also_error = 0;
  long calls = 0;
  int log = -1;
};

fault_plan& plan() {
  static fault_plan p;
  if (p.read) return p;
  p.read = true;
  if (const char* fault = std::getenv("KESTA_HOST_FAULT")) {
    char* rest = nullptr;
    p.at = std::strtol(fault, &rest, 10);
    if (rest != nullptr && *rest == ':') {
      if (std::strcmp(rest + 1, "short") == 0) p.short_write = true;
      else if (std::strcmp(rest + 1, "full") == 0) p.short_write = p.disk_full = true;
      else if (std::strcmp(rest + 1, "kill") == 0) p.kill = true;
      else if (std::strcmp(rest + 1, "stop") == 0) p.stop = true;
      else p.error = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
    }
    if (const char* second = std::strchr(fault, ',')) {
      p.also_at = std::strtol(second + 1, &rest, 10);
      p.also_error = rest != nullptr && *rest == ':' ? static_cast<int>(std::strtol(rest + 1, nullptr, 10)) : EIO;
    }
  }
  if (const char* path = std::getenv("KESTA_HOST_CALL_LOG")) {
    int low = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (low >= 0) {
      p.log = fcntl(low, F_DUPFD_CLOEXEC, LOG_HANDLE_FLOOR);
      ::close(low);
    }
  }
  return p;
}

enum class outcome { pass, fail, short_write };

// Counts the call and says what becomes of it.
outcome next_call(const char* kind) {
  int saved = errno;
  fault_plan& p = plan();
  ++p.calls;
  if (p.log >= 0) {
    std::size_t length = std::strlen(kind);
    (void)!::write(p.log, kind, length);
    (void)!::write(p.log, "\n", 1);
  }
  errno = saved;
  if (p.also_at != 0 && p.calls == p.also_at) {
    p.error = p.also_error;   // the first failure has been met by now
    return outcome::fail;
  }
  if (p.calls != p.at) return outcome::pass;
  if (p.kill) std::raise(SIGKILL);
  if (p.stop) {
    std::raise(SIGSTOP);
    return outcome::pass;
  }
  return p.short_write ? outcome::short_write : outcome::fail;
}

int failed(const fault_plan& p) {
  errno = p.error != 0 ? p.error : EIO;
  return -1;
}

int faulty_open(const char* path, int flags, mode_t mode) {
  if (next_call("open") == outcome::fail) return failed(plan());
  return real_open(path, flags, mode);
}

ssize_t faulty_read(int handle, void* buffer, size_t count) {
  if (next_call("read") == outcome::fail) return failed(plan());
  return real_read(handle, buffer, count);
}

// A call that writes `count` bytes: it fails, comes up short (and leaves
// the disk full after it when so planned), or goes through.
template <typename Write>
ssize_t planned_write(const char* kind, size_t count, Write write) {
  outcome what = next_call(kind);
  fault_plan& p = plan();
  if (what == outcome::fail) return failed(p);
  if (p.full_now) {
    errno = ENOSPC;
    return -1;
  }
  if (what == outcome::short_write && count >= 2) {
    p.full_now = p.disk_full;
    return write(count / 2);
  }
  return write(count);
}

ssize_t faulty_write(int handle, const void* buffer, size_t count) {
  return planned_write("write", count, [&](size_t n) { return real_write(handle, buffer, n); });
}

off_t faulty_lseek(int handle, off_t offset, int whence) {
  if (next_call("lseek") == outcome::fail) return failed(plan());
  return real_lseek(handle, offset, whence);
}

// A close that fails has closed the handle all the same, as on Linux.
int faulty_close(int handle) {
  bool fail = next_call("close") == outcome::fail;
  int result = real_close(handle);
  return fail ? failed(plan()) : result;
}

int faulty_spawn(pid_t* child, const char* file, const posix_spawnattr_t* attributes,
                 char* const argv[], char* const environment[]) {
  if (next_call("spawn") == outcome::fail) return plan().error != 0 ? plan().error : EIO;
  return real_spawn(child, file, attributes, argv, environment);
}

// A call that fails with -1 and errno, or goes through.
template <typename Result, typename... Arguments>
Result checked(const char* kind, Result (*real)(Arguments...), Arguments... arguments) {
  if (next_call(kind) == outcome::fail) return failed(plan());
  return real(arguments...);
}

int faulty_fsync(int handle) { return checked("fsync", real_fsync, handle); }
int faulty_ftruncate(int handle, off_t length) {
  return checked("ftruncate", real_ftruncate, handle, length);
}
int faulty_rename(const char* from, const char* to) { return checked("rename", real_rename, from, to); }
int faulty_unlink(const char* path) { return checked("unlink", real_unlink, path); }
int faulty_dup2(int from, int to) { return checked("dup2", real_dup2, from, to); }
int faulty_fchmod(int handle, mode_t mode) { return checked("fchmod", real_fchmod, handle, mode); }
int faulty_clone(int in, int out) { return checked("clone", real_clone, in, out); }

ssize_t faulty_copy_range(int in, int out, size_t count) {
  return planned_write("copy_range", count, [&](size_t n) { return real_copy_range(in, out, n); });
}

ssize_t faulty_read_at(int handle, void* buffer, size_t count, off_t offset) {
  if (next_call("read_at") == outcome::fail) return failed(plan());
  return real_read_at(handle, buffer, count, offset);
}

ssize_t faulty_write_at(int handle, const void* buffer, size_t count, off_t offset) {
  return planned_write("write_at", count, [&](size_t n) { return real_write_at(handle, buffer, n, offset); });
}

int faulty_lock(int handle, short kind) { return checked("lock", real_lock, handle, kind); }
int faulty_link(const char* from, const char* to) { return checked("link", real_link, from, to); }
int faulty_lock_folder(int handle) { return checked("lock_folder", real_lock_folder, handle); }
int faulty_exists(const char* path) { return checked("exists", real_exists, path); }
int faulty_fstat(int handle, struct stat* info) { return checked("fstat", real_fstat, handle, info); }
int faulty_fchown(int handle, uid_t owner, gid_t group) {
  return checked("fchown", real_fchown, handle, owner, group);
}

// Reserving blocks on a full disk finds no room: a reserve never comes up short.
int faulty_reserve(int handle, off_t offset, off_t length) {
  outcome what = next_call("reserve");
  fault_plan& p = plan();
  if (what == outcome::fail) return failed(p);
  if (p.full_now || what == outcome::short_write) {
    p.full_now = p.full_now || p.disk_full;
    errno = ENOSPC;
    return -1;
  }
  return real_reserve(handle, offset, length);
}

}  // namespace

const host_call_table host_calls = {
    faulty_open,  faulty_read,     faulty_write,  faulty_lseek,  faulty_close,
    faulty_spawn, faulty_fsync,    faulty_ftruncate, faulty_rename, faulty_unlink,
    faulty_dup2,  faulty_fchmod,   faulty_clone,  faulty_copy_range, faulty_read_at,
    faulty_write_at, faulty_lock, faulty_link, faulty_fchown, faulty_lock_folder, faulty_exists,
    faulty_fstat, faulty_reserve};

}  // namespace kesta
