// Reads and writes of whole byte ranges of a handle, for the phases that
// move large parts of the file at once.
#pragma once

#include <cstdint>

namespace kesta {

// Reads up to `count` bytes at byte `position` (at the handle's current
// position when `position` is negative); fewer only at the end of the file.
// Returns the bytes read; a failed read ends through `error`. A position
// given is read at without moving the handle, and so for writes.
long read_range(int handle, long position, std::uint8_t* buffer, long count);

// Writes the `count` bytes at byte `position` (current position when
// negative); anything short of all of them ends through `error`.
void write_range(int handle, long position, const std::uint8_t* buffer, long count);

}  // namespace kesta
