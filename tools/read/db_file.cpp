#include "read/db_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kesta::dbtool {

db_file::~db_file() {
  if (stream_ != nullptr) std::fclose(stream_);
}

bool db_file::open(const std::string& path, std::string& reason) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (error) {
    reason = error.message();
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    reason = std::filesystem::is_directory(status) ? "is a directory" : "is not a regular file";
    return false;
  }
  stream_ = std::fopen(path.c_str(), "rb");
  if (stream_ == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  // Reads come at positions of their own, a record here and a slot there:
  // a buffer would be filled whole for each and thrown away at the next seek.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  auto size = std::filesystem::file_size(path, error);
  if (error) {
    reason = error.message();
    return false;
  }
  size_ = static_cast<std::int64_t>(size);
  return true;
}

std::size_t db_file::read_at(std::int64_t position, void* buffer, std::size_t count) {
  if (stream_ == nullptr || position < 0 || position >= size_) return 0;
  if (static_cast<std::uint64_t>(size_ - position) < count)
    count = static_cast<std::size_t>(size_ - position);
  errno = 0;
  if (std::fseek(stream_, static_cast<long>(position), SEEK_SET) != 0) {
    if (!failed_) error_ = errno;
    failed_ = true;
    return 0;
  }
  std::size_t got = std::fread(buffer, 1, count, stream_);
  if (got < count && std::ferror(stream_)) {
    if (!failed_) error_ = errno;
    failed_ = true;
  }
  return got;
}

std::string db_file::failure() const { return std::strerror(error_ != 0 ? error_ : EIO); }

}  // namespace kesta::dbtool
