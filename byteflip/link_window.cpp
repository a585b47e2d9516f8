#include "link_window.h"

#include <algorithm>

#include "bulk_io.h"
#include "exchange.h"
#include "platform/host_handles.h"

namespace kesta {

namespace {

// Many links of a chain of records close together in one read.
constexpr long WINDOW_BYTES = 1L << 16;
constexpr long LINK_BYTES = 4;
// A chain whose links lie closer than this is read a window at a time; one
// spread wider costs less a link at a time.
constexpr long CLOSE_LINKS = 4096;

long unexchanged_from = -1;

// The bytes of [start, start + count) that lie past `unexchanged_from`,
// exchanged in place (the same exchange undoes itself).
void exchange_unexchanged(std::uint8_t* bytes, long start, long count) {
  if (unexchanged_from < 0 || start + count <= unexchanged_from) return;
  long skip = std::max(0L, unexchanged_from - start);
  exchange_bytes(bytes + skip, bytes + skip, static_cast<std::size_t>(count - skip));
}

}  // namespace

void link_window::bytes_unexchanged_from(long at) { unexchanged_from = at; }

link_window::link_window() : bytes_(static_cast<std::size_t>(WINDOW_BYTES)) {}

link_window::~link_window() {
  if (dirty_from_ >= 0) flush();
}

bool link_window::holds(int handle, long at) const {
  return handle == handle_ && at >= start_ && at + LINK_BYTES <= start_ + valid_;
}

void link_window::refill(int handle, long at) {
  flush();
  // A link just ahead of the last one promises more of the same: a whole
  // window. Any other gets only its own bytes, so that a scattered chain
  // pays one read per link and no more.
  bool close = handle == handle_ && at >= start_ && at - (start_ + valid_) < CLOSE_LINKS;
  long want = close ? WINDOW_BYTES : LINK_BYTES;
  handle_ = handle;
  start_ = at;
  // A read that fails leaves the window empty: the caller then asks the
  // record layer, which reports the failure in its own words.
  int got = host_read_at(handle, bytes_.data(), static_cast<unsigned>(want), at);
  valid_ = got > 0 ? got : 0;
  exchange_unexchanged(bytes_.data(), start_, valid_);
}

std::uint8_t* link_window::bytes_at(int handle, long at) {
  if (!holds(handle, at)) refill(handle, at);
  if (!holds(handle, at)) return nullptr;
  return bytes_.data() + (at - start_);
}

void link_window::changed(long at) {
  long from = at - start_, to = from + LINK_BYTES;
  dirty_from_ = dirty_from_ < 0 ? from : std::min(dirty_from_, from);
  dirty_to_ = std::max(dirty_to_, to);
}

void link_window::flush() {
  if (dirty_from_ < 0) return;
  long from = dirty_from_, to = dirty_to_;
  dirty_from_ = dirty_to_ = -1;
  if (unexchanged_from < 0 || start_ + to <= unexchanged_from) {
    write_range(handle_, start_ + from, bytes_.data() + from, to - from);
    return;
  }
  std::vector<std::uint8_t> stored(bytes_.begin() + from, bytes_.begin() + to);
  exchange_unexchanged(stored.data(), start_ + from, to - from);
  write_range(handle_, start_ + from, stored.data(), to - from);
}

}  // namespace kesta
