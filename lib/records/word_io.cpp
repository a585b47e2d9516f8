/*
 * Turns word addresses into byte offsets and moves whole words through a handle, counting each
 * call before trying it. Both directions seek first and hand a transfer that moved nothing to
 * error.
 */
#include "records/word_io.h"

#include <cstdio>
#include <cstring>

#include "core/reporting.h"
#include "platform/host_handles.h"

namespace kesta {

word_io_counts word_io_calls;

namespace {

// Positions the handle at word `address`; false when the host refuses.
bool seek_word(int handle, std::int32_t address) {
  long byte = 2L * address;
  return address >= 0 && host_seek(handle, byte, HOST_SEEK_SET) == byte;
}

}  // namespace

void dread(int handle, std::int32_t address, void* buffer, std::int16_t words) {
  ++word_io_calls.reads;
  // A refused seek leaves -1 for error, while a request for zero or fewer words gives 0 and ends
  // there too.
  int got = -1;
  unsigned bytes = words > 0 ? 2U * static_cast<unsigned>(words) : 0U;
  if (seek_word(handle, address)) got = bytes > 0 ? host_read(handle, buffer, bytes) : 0;
  if (got <= 0) {
    char notes[80];
    std::snprintf(notes, sizeof notes, "(dread) fd: %d addr: %ld nwrds %d", handle,
                  static_cast<long>(address), static_cast<int>(words));
    error(notes, got);
  }
  // For 4 words, 8 bytes, a read that got 5 has bytes 5 to 7 zeroed.
  if (static_cast<unsigned>(got) < bytes)
    std::memset(static_cast<unsigned char*>(buffer) + got, 0, bytes - static_cast<unsigned>(got));
}

void dwrit(int handle, std::int32_t address, const void* buffer, std::int16_t words) {
  ++word_io_calls.writes;
  int put = -1;
  unsigned bytes = words > 0 ? 2U * static_cast<unsigned>(words) : 0U;
  if (seek_word(handle, address)) put = bytes > 0 ? host_write(handle, buffer, bytes) : 0;
  if (put <= 0) {
    char notes[80];
    std::snprintf(notes, sizeof notes, "(dwrit) fd:%d addr:%ld", handle, 2L * address);
    error(notes, put);
  }
}

}  // namespace kesta
