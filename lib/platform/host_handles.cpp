// Handles with the text and binary modes of the system.
#include "platform/host_handles.h"

#include <cerrno>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/host_paths.h"

// Positions go to the kernel whole: a 32-bit build needs _FILE_OFFSET_BITS=64
// (set for the layer in its CMakeLists.txt), or a file past 2 GiB fails.
static_assert(sizeof(off_t) == sizeof(kesta::file_position), "off_t must be 64 bits");

namespace kesta {
namespace {

constexpr int STANDARD_ERROR = 2;

struct handle_state {
  bool binary = true;
  bool has_pending = false;  // a byte read ahead after a CR that did not pair
  unsigned char pending = 0;
};

// Handles the layer did not open (0, 1, 2 from the start, or descriptors of
// other code) pass their bytes unchanged.
std::unordered_map<int, handle_state> handles;

handle_state& state_of(int handle) { return handles[handle]; }

bool is_read_only(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

int host_flags(int oflag) {
  int flags = 0;
  switch (oflag & 3) {
    case HOST_O_WRONLY: flags = O_WRONLY; break;
    case HOST_O_RDWR: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
  }
  if (oflag & HOST_O_APPEND) flags |= O_APPEND;
  if (oflag & HOST_O_CREAT) flags |= O_CREAT;
  if (oflag & HOST_O_TRUNC) flags |= O_TRUNC;
  if (oflag & HOST_O_EXCL) flags |= O_EXCL;
  if (oflag & HOST_O_NOFOLLOW) flags |= O_NOFOLLOW;
  // A FIFO would wait for a writer: opened without waiting, then refused.
  if (oflag & HOST_O_PLAIN_ONLY) flags |= O_NONBLOCK;
  return flags;
}

mode_t host_permission(int pmode) {
  mode_t mode = S_IRUSR | S_IRGRP | S_IROTH;
  if (pmode & HOST_S_IWRITE) mode |= S_IWUSR | S_IWGRP | S_IWOTH;
  return mode;
}

ssize_t read_retrying(int handle, void* buffer, std::size_t count) {
  for (;;) {
    ssize_t got = host_calls.read(handle, buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Writes everything unless the host refuses; returns the bytes written.
ssize_t write_all(int handle, const unsigned char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = host_calls.write(handle, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

// CR LF becomes LF. A CR at the end of what the host gave is paired with the
// next byte read ahead; a byte that does not pair is kept for the next read.
int read_text(int handle, handle_state& state, unsigned char* out, unsigned count) {
  std::string raw(count, '\0');
  std::size_t have = 0;
  if (state.has_pending) {
    raw[0] = static_cast<char>(state.pending);
    state.has_pending = false;
    have = 1;
  } else {
    ssize_t got = read_retrying(handle, raw.data(), count);
    if (got <= 0) return static_cast<int>(got);
    have = static_cast<std::size_t>(got);
  }
  unsigned produced = 0;
  for (std::size_t at = 0; at < have; ++at) {
    unsigned char c = static_cast<unsigned char>(raw[at]);
    if (c == '\r') {
      if (at + 1 < have) {
        if (raw[at + 1] == '\n') {
          out[produced++] = '\n';
          ++at;
          continue;
        }
      } else {
        unsigned char next = 0;
        if (read_retrying(handle, &next, 1) == 1) {
          if (next == '\n') {
            out[produced++] = '\n';
            continue;
          }
          state.pending = next;
          state.has_pending = true;
        }
      }
    }
    out[produced++] = c;
  }
  return static_cast<int>(produced);
}

// LF becomes CR LF. Returns the program's bytes that reached the file.
int write_text(int handle, const unsigned char* in, unsigned count) {
  std::string raw;
  raw.reserve(count + count / 8 + 1);
  for (unsigned at = 0; at < count; ++at) {
    if (in[at] == '\n') raw += '\r';
    raw += static_cast<char>(in[at]);
  }
  ssize_t put = write_all(handle, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  if (put < 0) return -1;
  if (static_cast<std::size_t>(put) == raw.size()) return static_cast<int>(count);
  // Count the program's bytes whose whole translation was written.
  std::size_t used = 0;
  int whole = 0;
  for (unsigned at = 0; at < count; ++at) {
    used += in[at] == '\n' ? 2 : 1;
    if (used > static_cast<std::size_t>(put)) break;
    ++whole;
  }
  return whole;
}

}  // namespace

int host_open(const char* path, int oflag, int pmode) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return -1;
  }
  std::string host = host_path_from(path);
  if (host.empty()) {
    errno = ENOENT;
    return -1;
  }
  return host_open_native(host.c_str(), oflag, pmode);
}

namespace {

int open_native(const char* host_path, int oflag, mode_t permission) {
  if (host_path == nullptr || *host_path == '\0') {
    errno = ENOENT;
    return -1;
  }
  std::string host = host_path;
  int flags = host_flags(oflag);
  struct stat info;
  bool exists = stat(host.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  // The read-only attribute holds for every user, root too.
  bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
  if (exists && writes && is_read_only(info) && !((flags & O_CREAT) && (flags & O_EXCL))) {
    errno = EACCES;
    return -1;
  }
  // Children do not inherit the program's files: close-on-exec from the
  // open itself. Only a file put on a standard handle on purpose (the error
  // log as standard error at the exit) is meant for them.
  int handle = host_calls.open(host.c_str(), flags | O_CLOEXEC, permission);
  // A FIFO without a reader is refused by the open itself.
  if (handle < 0 && errno == ENXIO && (oflag & HOST_O_PLAIN_ONLY) != 0) errno = ENODEV;
  if (handle < 0) return -1;
  if ((oflag & HOST_O_PLAIN_ONLY) != 0) {
    struct stat opened;
    if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      host_calls.close(handle);
      errno = ENODEV;
      return -1;
    }
    (void)fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  }
  if (handle <= STANDARD_ERROR) fcntl(handle, F_SETFD, 0);
  handle_state& state = state_of(handle);
  state = handle_state{};
  state.binary = (oflag & HOST_O_BINARY) != 0;
  return handle;
}

}  // namespace

int host_open_native(const char* host_path, int oflag, int pmode) {
  return open_native(host_path, oflag, host_permission(pmode));
}

int host_open_like(const char* host_path, int oflag, const char* model_path) {
  constexpr mode_t READ_WRITE = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  struct stat model;
  mode_t allowed = stat(model_path, &model) == 0 ? (model.st_mode & READ_WRITE) : READ_WRITE;
  int handle = open_native(host_path, oflag, allowed);
  if (handle < 0) return -1;
  // A file there before keeps its mode, narrowed to the model's; a new
  // one was created so.
  struct stat info;
  if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0777 & ~allowed) != 0)
    (void)host_calls.fchmod(handle, info.st_mode & 07777 & (allowed | ~static_cast<mode_t>(0777)));
  return handle;
}

int host_read(int handle, void* buffer, unsigned count) {
  if (handle < 0 || buffer == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (count == 0) return 0;
  auto found = handles.find(handle);
  if (found == handles.end()) return static_cast<int>(read_retrying(handle, buffer, count));
  if (found->second.binary) {
    // A byte read ahead while the handle was in text mode comes first.
    if (found->second.has_pending) {
      found->second.has_pending = false;
      *static_cast<unsigned char*>(buffer) = found->second.pending;
      return 1;
    }
    return static_cast<int>(read_retrying(handle, buffer, count));
  }
  return read_text(handle, found->second, static_cast<unsigned char*>(buffer), count);
}

int host_write(int handle, const void* buffer, unsigned count) {
  if (handle < 0 || buffer == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (count == 0) return 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  auto found = handles.find(handle);
  if (found != handles.end() && found->second.has_pending &&
      host_calls.lseek(handle, -1, SEEK_CUR) >= 0) {
    // The byte read ahead is where the program stands: the write goes over
    // it, not after it.
    found->second.has_pending = false;
  }
  if (found == handles.end() || found->second.binary)
    return static_cast<int>(write_all(handle, bytes, count));
  return write_text(handle, bytes, count);
}

int host_read_at(int handle, void* buffer, unsigned count, file_position offset) {
  if (handle < 0 || buffer == nullptr || offset < 0) {
    errno = handle < 0 || buffer == nullptr ? EBADF : EINVAL;
    return -1;
  }
  for (;;) {
    ssize_t got = host_calls.read_at(handle, buffer, count, offset);
    if (got >= 0 || errno != EINTR) return static_cast<int>(got);
  }
}

int host_write_at(int handle, const void* buffer, unsigned count, file_position offset) {
  if (handle < 0 || buffer == nullptr || offset < 0) {
    errno = handle < 0 || buffer == nullptr ? EBADF : EINVAL;
    return -1;
  }
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  unsigned done = 0;
  while (done < count) {
    ssize_t put = host_calls.write_at(handle, bytes + done, count - done, offset + done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return done > 0 ? static_cast<int>(done) : static_cast<int>(put);
    done += static_cast<unsigned>(put);
  }
  return static_cast<int>(done);
}

file_position host_seek(int handle, file_position offset, int origin) {
  int whence = SEEK_SET;
  if (origin == HOST_SEEK_CUR) whence = SEEK_CUR;
  else if (origin == HOST_SEEK_END) whence = SEEK_END;
  else if (origin != HOST_SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  auto found = handles.find(handle);
  if (found != handles.end() && found->second.has_pending) {
    // The byte read ahead has not been seen by the program yet.
    if (whence == SEEK_CUR) offset -= 1;
    found->second.has_pending = false;
  }
  off_t position = host_calls.lseek(handle, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<file_position>(position);
}

int host_truncate(int handle) { return host_truncate_at(handle, 0); }

int host_truncate_at(int handle, file_position length) {
  if (length < 0 || host_calls.ftruncate(handle, static_cast<off_t>(length)) != 0) return -1;
  auto found = handles.find(handle);
  if (found != handles.end()) found->second.has_pending = false;
  return 0;
}

int host_close(int handle) {
  handles.erase(handle);
  return host_calls.close(handle) == 0 ? 0 : -1;
}

std::int64_t host_handle_size(int handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool host_handle_in_use(int handle) { return handle >= 0 && fcntl(handle, F_GETFD) != -1; }

int host_move_handle(int from, int to) {
  if (from == to) return to;
  if (host_calls.dup2(from, to) < 0) return -1;
  handle_state moved = handles.count(from) != 0 ? handles[from] : handle_state{};
  handles[to] = moved;
  host_close(from);
  return to;
}

void host_set_binary(int handle, bool binary) {
  handle_state& state = state_of(handle);
  state.binary = binary;
}

bool host_is_binary(int handle) {
  auto found = handles.find(handle);
  return found == handles.end() || found->second.binary;
}

}  // namespace kesta
