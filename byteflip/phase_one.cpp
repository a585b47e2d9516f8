#include "phase_one.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bulk_io.h"
#include "core/reporting.h"
#include "core/search_path.h"
#include "exchange.h"
#include "platform/host_handles.h"
#include "progress_line.h"
#include "test_points.h"

namespace kesta {

namespace {

// Even chunks, so that the pairs stay where the words of the file are; small
// enough to stay in the processor's nearest caches between the read, the
// exchange and the write (a quarter of a megabyte took twice as long).
constexpr long PHASE_ONE_CHUNK = 1L << 16;

}  // namespace

void phase_one(const char* name, long end) {
  int in = open_registered(name, HOST_O_RDONLY, OPEN_BINARY);
  if (in == -1) {
    std::fprintf(stderr, "Cannot open %s for reading\n", name);
    terminate(1);
  }
  int out = open_registered(name, HOST_O_WRONLY, OPEN_BINARY);
  if (out == -1) {
    std::fprintf(stderr, "Cannot open %s for writing\n", name);
    terminate(1);
  }
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(PHASE_ONE_CHUNK));
  long length = host_seek(in, 0, HOST_SEEK_END);
  if (end >= 0 && end < length) length = end;
  progress_line progress("phase I", length);
  // Each chunk goes back where it was read; the position given, so that a
  // failure's log entry names the byte.
  for (long at = 0; end < 0 || at < end;) {
    long n = read_range(in, at, chunk.data(), end < 0 ? PHASE_ONE_CHUNK : std::min(PHASE_ONE_CHUNK, end - at));
    if (n <= 0) break;
    exchange_bytes(chunk.data(), chunk.data(), static_cast<std::size_t>(n));
    write_range(out, at, chunk.data(), n);
    at += n;
    progress.show(at);
    stop_point("I");
  }
  close_handle(in);
  close_handle(out);
}

}  // namespace kesta
