// A database file read at byte positions, whatever it holds: every read is
// bounded by the file's length, and a failing read is recorded, not fatal.
#pragma once

#include <cstdint>
#include <string>

namespace kesta::dbtool {

class db_file {
 public:
  db_file() = default;
  ~db_file();
  db_file(const db_file&) = delete;
  db_file& operator=(const db_file&) = delete;

  // Opens a regular file for reading; false with `reason` set otherwise.
  bool open(const std::string& path, std::string& reason);

  std::int64_t size() const { return size_; }

  // Reads up to `count` bytes at `position` into `buffer`; what lies past the
  // end of the file is not read. Returns the bytes read.
  std::size_t read_at(std::int64_t position, void* buffer, std::size_t count);

  // True once a read failed for another reason than the end of the file.
  bool failed() const { return failed_; }
  // The system's reason for the first failed read ("Input/output error").
  std::string failure() const;

 private:
  int handle_ = -1;
  std::int64_t size_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace kesta::dbtool
