#include "bulk_io.h"

#include <cstdio>

#include "core/reporting.h"
#include "platform/host_files.h"

namespace kesta {

namespace {

constexpr long PIECE_LIMIT = 1L << 30;   // one host call moves at most this much

[[noreturn]] void range_failed(const char* what, int handle, long position, long count) {
  char notes[96];
  std::snprintf(notes, sizeof notes, "(%s) fd: %d byte: %ld count: %ld", what, handle, position,
                count);
  error(notes, -1);
}

bool seek_to(int handle, long position) {
  return position < 0 || host_seek(handle, position, HOST_SEEK_SET) == position;
}

}  // namespace

long read_range(int handle, long position, std::uint8_t* buffer, long count) {
  if (!seek_to(handle, position)) range_failed("read", handle, position, count);
  long have = 0;
  while (have < count) {
    long piece = count - have < PIECE_LIMIT ? count - have : PIECE_LIMIT;
    int got = host_read(handle, buffer + have, static_cast<unsigned>(piece));
    if (got < 0) range_failed("read", handle, position, count);
    if (got == 0) break;
    have += got;
  }
  return have;
}

void write_range(int handle, long position, const std::uint8_t* buffer, long count) {
  if (!seek_to(handle, position)) range_failed("write", handle, position, count);
  long done = 0;
  while (done < count) {
    long piece = count - done < PIECE_LIMIT ? count - done : PIECE_LIMIT;
    int put = host_write(handle, buffer + done, static_cast<unsigned>(piece));
    if (put <= 0) range_failed("write", handle, position, count);
    done += put;
  }
}

}  // namespace kesta
