// The database file of a rebuild, read and written at byte positions through
// the host layer; a failing call throws reindex_failure with its reason.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesta {

class table_file {
 public:
  table_file(int handle, std::int64_t size) : handle_(handle), size_(size) {}

  std::int64_t size() const { return size_; }

  // Reads up to `count` bytes at `position`; fewer only at the end of the
  // file, and what lies past the end reads as zero. Returns the bytes read.
  std::size_t read_at(std::int64_t position, void* buffer, std::size_t count) const;

  // Writes all `count` bytes at `position`.
  void write_at(std::int64_t position, const void* buffer, std::size_t count) const;

  // Puts what was written on the disk.
  void sync() const;

 private:
  int handle_;
  std::int64_t size_;
};

}  // namespace kesta
