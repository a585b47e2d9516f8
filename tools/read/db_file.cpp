/*
 * Opens a plain file in binary mode and serves reads at given byte positions, bounded by the
 * length measured at open. A failed read ends its loop and stays noted in the object. Callers
 * therefore see only a short count and must ask failed() to tell an error from the file's end.
 */
#include "read/db_file.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

db_file::~db_file() {
  if (handle_ >= 0) host_close(handle_);
}

bool db_file::open(const std::string& path, std::string& reason) {
  host_file_status status;
  if (host_native_status(path.c_str(), &status) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (status.type != host_file_type::plain) {
    reason = status.type == host_file_type::folder ? "is a directory" : "is not a regular file";
    return false;
  }
  // Reads come at positions of their own, a record here and a slot there,
  // each one call that leaves no position behind.
  handle_ = host_open_native(path.c_str(), HOST_O_RDONLY | HOST_O_BINARY, 0);
  if (handle_ < 0) {
    reason = std::strerror(errno);
    return false;
  }
  size_ = host_handle_size(handle_);
  if (size_ < 0) {
    // With a length of 0, read_at turns down every position, though the handle stays open until
    // destruction.
    size_ = 0;
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

std::size_t db_file::read_at(std::int64_t position, void* buffer, std::size_t count) {
  if (handle_ < 0 || position < 0 || position >= size_) return 0;
  // Subtracting avoids overflow in position + count: with size_ 100, position 90 and count 20,
  // count becomes 10.
  if (static_cast<std::uint64_t>(size_ - position) < count)
    count = static_cast<std::size_t>(size_ - position);
  std::size_t done = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (done < count) {
    // The result is an int, so one call asks for at most 1 GiB.
    std::size_t piece = std::min<std::size_t>(count - done, std::size_t{1} << 30);
    int got = host_read_at(handle_, bytes + done, static_cast<unsigned>(piece),
                           static_cast<long>(position + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (!failed_) error_ = errno;
      failed_ = true;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::string db_file::failure() const { return std::strerror(error_ != 0 ? error_ : EIO); }

}  // namespace kesta::dbtool
