// Stdio streams over handles: reads and writes go through the handle's mode.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/host_handles.h"

namespace kesta {
namespace {

// Handle under each stream this layer made.
std::unordered_map<std::FILE*, int> stream_handles;

struct cookie {
  int handle;
  std::FILE* stream;
};

ssize_t cookie_read(void* data, char* buffer, size_t size) {
  auto* c = static_cast<cookie*>(data);
  unsigned count = size > 0x7fffffffu ? 0x7fffffffu : static_cast<unsigned>(size);
  return host_read(c->handle, buffer, count);
}

ssize_t cookie_write(void* data, const char* buffer, size_t size) {
  auto* c = static_cast<cookie*>(data);
  unsigned count = size > 0x7fffffffu ? 0x7fffffffu : static_cast<unsigned>(size);
  int put = host_write(c->handle, buffer, count);
  // stdio takes 0 as an error, not as "try again".
  return put < 0 ? 0 : put;
}

int cookie_seek(void* data, off64_t* offset, int whence) {
  auto* c = static_cast<cookie*>(data);
  int origin = whence == SEEK_CUR ? HOST_SEEK_CUR : whence == SEEK_END ? HOST_SEEK_END : HOST_SEEK_SET;
  long position = host_seek(c->handle, static_cast<long>(*offset), origin);
  if (position < 0) return -1;
  *offset = position;
  return 0;
}

int cookie_close(void* data) {
  auto* c = static_cast<cookie*>(data);
  stream_handles.erase(c->stream);
  int result = host_close(c->handle);
  delete c;
  return result;
}

// The mode text by its letters: "+" read-write, else "w" or "a" writing,
// else reading; "b" and "t" say nothing here, the handle has its mode.
std::string stdio_mode(const char* mode) {
  bool plus = std::strchr(mode, '+') != nullptr;
  const char* base = std::strchr(mode, 'w') != nullptr ? "w" : std::strchr(mode, 'a') != nullptr ? "a" : "r";
  return std::string(base) + (plus ? "+" : "");
}

}  // namespace

std::FILE* host_fdopen(int handle, const char* mode) {
  if (handle < 0 || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  auto* c = new cookie{handle, nullptr};
  cookie_io_functions_t functions{cookie_read, cookie_write, cookie_seek, cookie_close};
  std::FILE* stream = fopencookie(c, stdio_mode(mode).c_str(), functions);
  if (stream == nullptr) {
    delete c;
    return nullptr;
  }
  c->stream = stream;
  stream_handles[stream] = handle;
  return stream;
}

int host_stream_handle(std::FILE* stream) {
  if (stream == nullptr) return -1;
  auto found = stream_handles.find(stream);
  if (found != stream_handles.end()) return found->second;
  return fileno(stream);
}

bool host_stream_is_open(std::FILE* stream) {
  return stream != nullptr && stream_handles.count(stream) != 0;
}

}  // namespace kesta
