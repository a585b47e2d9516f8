/*
 * Moves a byte range in pieces, going on from where each host call stopped, so a short transfer is
 * continued, not lost.
 */
#include "bulk_io.h"

#include <cstdio>

#include "core/reporting.h"
#include "platform/host_handles.h"

namespace kesta {

namespace {

// 2^30 also fits the int in which a piece's byte count comes back, where a negative value means
// failure.
constexpr long PIECE_LIMIT = 1L << 30;   // one host call moves at most this much

// Reports the whole range the caller asked for, not the piece that failed; a negative byte means
// the current position.
[[noreturn]] void range_failed(const char* what, int handle, long position, long count) {
  char notes[96];
  std::snprintf(notes, sizeof notes, "(%s) fd: %d byte: %ld count: %ld", what, handle, position,
                count);
  error(notes, -1);
}

// One host call each, at the position when there is one (no seek first).
int read_piece(int handle, long position, std::uint8_t* buffer, long count) {
  auto n = static_cast<unsigned>(count);
  return position < 0 ? host_read(handle, buffer, n) : host_read_at(handle, buffer, n, position);
}

int write_piece(int handle, long position, const std::uint8_t* buffer, long count) {
  auto n = static_cast<unsigned>(count);
  return position < 0 ? host_write(handle, buffer, n) : host_write_at(handle, buffer, n, position);
}

}  // namespace

file_position read_range(int handle, file_position position, std::uint8_t* buffer, file_position count) {
  long have = 0;
  while (have < count) {
    long piece = count - have < PIECE_LIMIT ? count - have : PIECE_LIMIT;
    // A negative position stays -1 for later pieces, as the handle itself has moved on; adding
    // `have` would make it a real offset.
    int got = read_piece(handle, position < 0 ? -1 : position + have, buffer + have, piece);
    if (got < 0) range_failed("read", handle, position, count);
    if (got == 0) break;
    have += got;
  }
  return have;
}

void write_range(int handle, file_position position, const std::uint8_t* buffer, file_position count) {
  long done = 0;
  while (done < count) {
    // With no short writes, 1,500,000,000 bytes go as 1,073,741,824 and then 426,258,176.
    long piece = count - done < PIECE_LIMIT ? count - done : PIECE_LIMIT;
    int put = write_piece(handle, position < 0 ? -1 : position + done, buffer + done, piece);
    // Zero is a failure here, unlike in a read: `done` would not grow and the loop could run for
    // ever.
    if (put <= 0) range_failed("write", handle, position, count);
    done += put;
  }
}

}  // namespace kesta
