// Physical reads and writes of words of a database volume.
//
// A word address A names byte 2 * A. A read or write that moves no byte ends
// the program through `error` with the notes of the operation; a short
// positive read is not an error.
#pragma once

#include <cstdint>

namespace kesta {

// Reads `words` words at word `address` of `handle`. Bytes past the end of a
// short read are set to zero, so a caller never sees stale buffer contents.
void dread(int handle, std::int32_t address, void* buffer, std::int16_t words);

// Writes `words` words from the buffer at word `address` of `handle`.
void dwrit(int handle, std::int32_t address, const void* buffer, std::int16_t words);

// Calls of dread and dwrit so far; benchmarks and tests measure with them.
struct word_io_counts {
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
};
extern word_io_counts word_io_calls;

}  // namespace kesta
