// A file written as it is made, under a temporary name beside its own, and
// given its name only when whole: a failed or stopped export leaves the old
// file, or none, never half of one.
#pragma once

#include <cstddef>
#include <string>

namespace kesta::dbtool {

class streamed_file {
 public:
  // Creates the temporary file beside `target`. A symbolic link at `target`
  // keeps pointing where it did (the file there is replaced). Throws
  // source_error when `target` is read-only or not a plain file, or the
  // temporary file cannot be made.
  explicit streamed_file(const std::string& target);
  ~streamed_file();   // removes the temporary file unless committed
  streamed_file(const streamed_file&) = delete;
  streamed_file& operator=(const streamed_file&) = delete;

  const std::string& temporary() const { return temporary_; }
  void write(const char* bytes, std::size_t count);
  // Puts the file on the disk and renames it over the target.
  void commit();

 private:
  [[noreturn]] void fail(int error);

  std::string target_, shown_, temporary_;
  int handle_ = -1;
};

}  // namespace kesta::dbtool
