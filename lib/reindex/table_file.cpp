/*
 * Moves whole ranges of bytes between memory and the file, repeating host calls that may transfer
 * less than asked. Every call carries its own position, and a failure is thrown with the byte it
 * happened at and the text of errno.
 */
#include "reindex/table_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "reindex/reindex_errors.h"

namespace kesta {

namespace {

// Keeps each request within `unsigned` and its result within `int`; a range of 2.5 GiB takes at
// least three calls.
constexpr std::size_t CALL_LIMIT = std::size_t{1} << 30;   // bytes one host call moves at most

std::string reason() { return std::strerror(errno); }

}  // namespace

std::size_t table_file::read_at(std::int64_t position, void* buffer, std::size_t count) const {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t have = 0;
  while (have < count) {
    auto ask = static_cast<unsigned>(std::min(count - have, CALL_LIMIT));
    int got = host_read_at(handle_, bytes + have, ask, static_cast<long>(position + static_cast<std::int64_t>(have)));
    if (got < 0) throw reindex_failure("a read at byte " + std::to_string(position + static_cast<std::int64_t>(have)) +
                                       " failed: " + reason());
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  // If 100 bytes are asked for and the file ends after 60, the last 40 are zeroed and 60 is
  // returned.
  if (have < count) std::memset(bytes + have, 0, count - have);
  return have;
}

void table_file::write_at(std::int64_t position, const void* buffer, std::size_t count) const {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    auto ask = static_cast<unsigned>(std::min(count - done, CALL_LIMIT));
    // Cleared so that a leftover error is not taken for the reason of a write that returns 0.
    errno = 0;
    int put = host_write_at(handle_, bytes + done, ask, static_cast<long>(position + static_cast<std::int64_t>(done)));
    if (put <= 0) {
      // A write that moves nothing and gives no reason is reported as a full disk; retrying it
      // could loop for ever.
      if (put == 0 && errno == 0) errno = ENOSPC;
      throw reindex_failure("a write at byte " + std::to_string(position + static_cast<std::int64_t>(done)) +
                            " failed: " + reason());
    }
    done += static_cast<std::size_t>(put);
  }
}

void table_file::sync() const {
  if (host_sync(handle_) != 0) throw reindex_failure("the table could not be put on the disk: " + reason());
}

}  // namespace kesta
