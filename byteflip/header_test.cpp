#include "header_test.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/reporting.h"
#include "exchange.h"
#include "platform/host_handles.h"
#include "format/layout.h"

namespace kesta {

namespace {

constexpr int HEADER_TEST_SIZE = HDR_SDAREA + 4;   // NREC up to SDAREA

bool nrec_valid(std::int16_t nrec) { return nrec >= 0 && nrec <= NREC_MAX; }

// The bytes within each 16-bit half exchanged, the halves kept in place.
std::int32_t exchange_bytes32(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(((bits & 0x00FF00FFU) << 8) | ((bits >> 8) & 0x00FF00FFU));
}

// Reads up to `count` bytes from the start; what the file does not have
// reads as zero. False when the host could not read it at all.
bool read_header_bytes(int handle, std::uint8_t* bytes, int count) {
  std::memset(bytes, 0, static_cast<std::size_t>(count));
  int have = 0;
  while (have < count) {
    int got = host_read_at(handle, bytes + have, static_cast<unsigned>(count - have), have);
    if (got < 0) return false;
    if (got == 0) break;
    have += got;
  }
  return true;
}

}  // namespace

int header_inconsistent(std::int32_t start, std::int32_t end, std::int32_t length,
                        std::int32_t data_area) {
  // In 64 bits, so that no product or difference wraps into a fit.
  std::int64_t gap = static_cast<std::int64_t>(data_area) - end;
  bool fits = start > 0 && end > start &&
              static_cast<std::int64_t>(end) - start == 3 * static_cast<std::int64_t>(length) &&
              gap >= 1 && gap <= 512;
  return fits ? 0 : 1;
}

swab_flags header_test(const char* name, int handle, bool verbose) {
  std::uint8_t bytes[HEADER_TEST_SIZE];
  // A header the disk would not give is no sign of a damaged file.
  if (!read_header_bytes(handle, bytes, HEADER_TEST_SIZE)) {
    int cause = errno;
    std::fprintf(stderr, "Cannot read %s: %s\n", name, std::strerror(cause));
    terminate(1);
  }

  swab_flags flags;
  std::int16_t nrec = get_int16(bytes + HDR_NREC);
  if (!nrec_valid(nrec)) {
    flags.bytes = 1;
    auto exchanged = static_cast<std::int16_t>(exchange_bytes16(static_cast<std::uint16_t>(nrec)));
    if (verbose) {
      // As the values are passed to %x: widened to int first.
      std::printf("\nNREC before swab %x, after swab %x\n", static_cast<unsigned>(int{nrec}),
                  static_cast<unsigned>(int{exchanged}));
      std::fflush(stdout);
    }
    if (!nrec_valid(exchanged)) {
      std::fputs("Data base is corrupted, or has too many record types.\n", stderr);
      terminate(1);
    }
  } else if (verbose) {
    std::printf("NREC without swabbing %d\n", nrec);
    std::fflush(stdout);
  }

  std::int32_t values[4] = {get_int32(bytes + HDR_HTLSTRT), get_int32(bytes + HDR_HTLEND),
                            get_int32(bytes + HDR_HTLTH), get_int32(bytes + HDR_SDAREA)};
  if (flags.bytes)
    for (auto& v : values) v = exchange_bytes32(v);
  if (verbose) {
    std::printf("HTLSTRT %ld HTLEND %ld\n", static_cast<long>(values[0]), static_cast<long>(values[1]));
    std::printf("HTLTH %ld SDAREA %ld\n", static_cast<long>(values[2]), static_cast<long>(values[3]));
    std::fflush(stdout);
  }
  flags.words = header_inconsistent(values[0], values[1], values[2], values[3]);
  if (flags.words == 1) {
    for (auto& v : values) v = exchange_halves(v);
    if (header_inconsistent(values[0], values[1], values[2], values[3]) == 1) {
      std::fputs("Corrupted data base header\n", stderr);
      terminate(1);
    }
  }
  return flags;
}

bool header_in_host_order(int handle) {
  std::uint8_t bytes[HEADER_TEST_SIZE];
  if (!read_header_bytes(handle, bytes, HEADER_TEST_SIZE)) return false;
  return nrec_valid(get_int16(bytes + HDR_NREC)) &&
         header_inconsistent(get_int32(bytes + HDR_HTLSTRT), get_int32(bytes + HDR_HTLEND),
                             get_int32(bytes + HDR_HTLTH), get_int32(bytes + HDR_SDAREA)) == 0;
}

}  // namespace kesta
