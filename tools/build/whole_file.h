// Whole files read through the host layer, so that tests can fail any call.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

// The whole file at `path` into `bytes` (a string or a vector of bytes), or
// false with the reason in `fault`. No more than `limit` bytes are read,
// whatever the file claims: a pipe or a device has no size to go by. A file
// of known size is read into room reserved for it, so one copy is held.
template <typename Bytes>
bool read_whole_file(const std::string& path, std::uintmax_t limit, Bytes& bytes, std::string& fault) {
  host_file_status status;
  bool known = host_native_status(path.c_str(), &status) == 0;
  if (known && status.type == host_file_type::folder) {
    fault = "it is a folder";
    return false;
  }
  int handle = host_open_native(path.c_str(), HOST_O_RDONLY | HOST_O_BINARY, 0);
  if (handle < 0) {
    fault = std::strerror(errno);
    return false;
  }
  auto too_large = [&] { fault = "it is larger than " + std::to_string(limit >> 20) + " MiB"; };
  // Only a plain file has a size to go by.
  bool sized = known && status.type == host_file_type::plain;
  auto size = static_cast<std::uintmax_t>(status.size);
  bytes.clear();
  if (sized && size > limit) {
    too_large();
  } else {
    if (sized) bytes.reserve(static_cast<std::size_t>(size) + 1);
    for (;;) {
      // Within the room reserved (and one byte to see the file grew), else
      // a MiB at a time.
      std::size_t have = bytes.size();
      std::size_t piece = bytes.capacity() > have ? bytes.capacity() - have : std::size_t{1} << 20;
      piece = std::min<std::size_t>(piece, std::size_t{1} << 20);
      bytes.resize(have + piece);
      int got = host_read(handle, reinterpret_cast<char*>(bytes.data() + have), static_cast<unsigned>(piece));
      bytes.resize(have + static_cast<std::size_t>(got > 0 ? got : 0));
      if (got < 0) fault = std::strerror(errno);
      else if (bytes.size() > limit) too_large();
      if (got <= 0 || !fault.empty()) break;
    }
  }
  host_close(handle);
  return fault.empty();
}

}  // namespace kesta::dbtool
