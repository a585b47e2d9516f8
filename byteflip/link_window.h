// The links of a free chain read and written through one window of the
// file, so that a chain laid out forward in the file costs a read per
// window instead of a seek and a read per link.
#pragma once

#include <cstdint>
#include <vector>

namespace kesta {

class link_window {
 public:
  link_window();
  link_window(const link_window&) = delete;
  link_window& operator=(const link_window&) = delete;
  ~link_window();   // writes back what is changed; use flush to hear of failures

  // The 4 bytes at byte `at` of `handle`, or nullptr when they cannot be
  // read (the file ends before them, the read fails). The pointer lasts
  // until the next call.
  std::uint8_t* bytes_at(int handle, long at);

  // Marks the 4 bytes at `at` (just returned by bytes_at) changed.
  void changed(long at);

  // Writes the changed bytes back; a failure ends through `error`.
  void flush();

  // From byte `at` on, the file still holds its words as the other machine
  // wrote them (phase I has not come there yet): windows show those bytes
  // exchanged, and write them back as they were found, so that phase I
  // later makes them right. Negative: the whole file is exchanged.
  static void bytes_unexchanged_from(long at);

 private:
  bool holds(int handle, long at) const;
  void refill(int handle, long at);

  std::vector<std::uint8_t> bytes_;
  int handle_ = -1;
  long start_ = 0;
  long valid_ = 0;
  long dirty_from_ = -1;   // byte range changed, relative to start_; none when negative
  long dirty_to_ = -1;
};

}  // namespace kesta
