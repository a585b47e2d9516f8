// A file written as it is made, under a temporary name beside its own, and
// given its name only when whole: a failed or stopped export leaves the old
// file, or none, never half of one. The temporary file is held as the
// builder's are (build/held_files.h), so that a run killed half-way leaves
// one that the next run clears.
#pragma once

#include <cstddef>
#include <string>

#include "build/held_files.h"

namespace kesta::dbtool {

// Why the output `path` may not be written, or empty: something stands
// there and the user did not ask for it to be replaced.
std::string existing_output_refusal(const std::string& path, bool replace);

class streamed_file {
 public:
  // Clears what killed runs left and creates the temporary file beside
  // `target`. A file at `target` is the user's: without `replace` it is
  // refused. A symbolic link at `target` keeps pointing where it did (the
  // file there is replaced). Throws source_error when `target` is there and
  // not to be replaced, read-only or not a plain file, or the temporary file
  // cannot be made; a name the program chose (`chosen`, see target_of)
  // besides when it is another user's link, a FIFO or a device.
  streamed_file(const std::string& target, bool replace, bool chosen = false);
  ~streamed_file();   // removes the temporary file unless committed
  streamed_file(const streamed_file&) = delete;
  streamed_file& operator=(const streamed_file&) = delete;

  const std::string& temporary() const { return temp_.path(); }
  void write(const char* bytes, std::size_t count);
  // Gives the file the mode, owner and group of the one it replaces and puts
  // it on the disk (prepare), then renames it over the target (publish).
  // Files that belong together are all prepared before the first is renamed.
  void prepare();
  void publish();
  void commit() {
    prepare();
    publish();
  }

 private:
  [[noreturn]] void fail(int error);

  std::string shown_, target_;
  bool replaces_ = false;   // a file stands at the target now
  held_file temp_;
  bool committed_ = false;
};

}  // namespace kesta::dbtool
