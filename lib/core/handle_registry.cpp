// The registry of the handles the library opened, and the streams on them.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/search_path.h"
#include "platform/host_chosen_names.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta {
namespace {

struct handle_entry {
  bool used;
  std::FILE* stream;  // null for a bare handle
};

handle_entry handle_table[HANDLE_SLOTS];

bool in_range(int handle) { return handle >= 0 && handle < HANDLE_SLOTS; }

// The host gives the lowest free number: an open lands in the table only if
// one of its numbers is free.
bool table_number_free() {
  for (int handle = 0; handle < HANDLE_SLOTS; ++handle)
    if (!host_handle_in_use(handle)) return true;
  return false;
}

}  // namespace

int open_registered(const char* path, int oflag, int flags, int pmode) {
  oflag |= (flags & OPEN_BINARY) != 0 ? HOST_O_BINARY : HOST_O_TEXT;
  // The file is cut only once the handle is known to fit the table, so that
  // a refused open leaves its contents alone.
  bool truncate = (oflag & HOST_O_TRUNC) != 0 && (oflag & 3) != HOST_O_RDONLY;
  // Looked at before the open, so that a refused open creates no file.
  if (!table_number_free()) {
    errno = EMFILE;
    return -1;
  }
  int open_flags = truncate ? oflag & ~HOST_O_TRUNC : oflag;
  int handle = (flags & OPEN_CHOSEN) != 0 ? host_open_chosen(path, open_flags, pmode) : host_open(path, open_flags, pmode);
  if (handle < 0) return -1;
  // A handle past the table could never be closed at exit: refuse it.
  if (!in_range(handle)) {
    host_close(handle);
    errno = EMFILE;
    return -1;
  }
  // Only a plain file can be emptied: a pipe, a terminal or a device is
  // written as it stands.
  if (truncate && host_handle_is_plain_file(handle) && host_truncate(handle) != 0) {
    int failure = errno;
    host_close(handle);
    errno = failure;
    return -1;
  }
  handle_table[handle] = {true, nullptr};
  return handle;
}

std::FILE* fopen_registered(const char* path, const char* mode, int flags) {
  if (mode == nullptr) return nullptr;
  bool plus = std::strchr(mode, '+') != nullptr;
  bool write = std::strchr(mode, 'w') != nullptr;
  bool append = !write && std::strchr(mode, 'a') != nullptr;
  int oflag = plus ? HOST_O_RDWR : write ? HOST_O_WRONLY : HOST_O_RDONLY;
  if (write) oflag |= HOST_O_CREAT | HOST_O_TRUNC;
  if (append) {
    oflag |= HOST_O_APPEND;
    if (!plus) oflag = (oflag & ~3) | HOST_O_WRONLY;
  }
  int handle = open_registered(path, oflag, flags, HOST_S_IWRITE);
  // The second try is for a missing file only: an existing one that could
  // not be opened (no handle free, read-only) is never cut.
  if (handle < 0 && append && errno == ENOENT)
    handle = open_registered(path, oflag | HOST_O_CREAT | HOST_O_TRUNC, flags, HOST_S_IWRITE);
  if (handle < 0) return nullptr;
  std::FILE* stream = fdopen_registered(handle, mode, flags);
  if (stream == nullptr) close_handle(handle);
  return stream;
}

std::FILE* fdopen_registered(int handle, const char* mode, int /*flags: the handle has its mode*/) {
  if (!handle_registered(handle) || mode == nullptr) return nullptr;
  // One stream per handle: a second would close the handle twice.
  if (handle_table[handle].stream != nullptr) return nullptr;
  std::FILE* stream = host_fdopen(handle, mode);
  if (stream == nullptr) return nullptr;
  handle_table[handle].stream = stream;
  return stream;
}

int close_handle(int handle) {
  if (!handle_registered(handle)) return -1;
  std::FILE* stream = handle_table[handle].stream;
  handle_table[handle] = {false, nullptr};
  if (stream == nullptr) return host_close(handle);
  // A stream closed behind the registry's back took its handle with it; the
  // number may belong to another file by now, so nothing more is closed.
  if (!host_stream_is_open(stream)) return -1;
  return std::fclose(stream);
}

int close_stream(std::FILE* stream) {
  if (stream == nullptr) return -1;
  int handle = host_stream_handle(stream);
  if (!handle_registered(handle) || handle_table[handle].stream != stream) return -1;
  return close_handle(handle);
}

void close_all() {
  for (int handle = 0; handle < HANDLE_SLOTS; ++handle) close_handle(handle);
}

bool handle_registered(int handle) { return in_range(handle) && handle_table[handle].used; }

}  // namespace kesta
