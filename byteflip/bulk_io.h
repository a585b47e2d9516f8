// Reads and writes of whole byte ranges of a handle, for the phases that
// move large parts of the file at once.
#pragma once

#include <cstdint>

#include "platform/file_position.h"

namespace kesta {

// Reads up to `count` bytes at byte `position` (at the handle's current
// position when `position` is negative); fewer only at the end of the file.
// Returns the bytes read; a failed read ends through `error`. A position
// given is read at without moving the handle, and so for writes.
file_position read_range(int handle, file_position position, std::uint8_t* buffer, file_position count);

// Writes the `count` bytes at byte `position` (current position when
// negative); anything short of all of them ends through `error`.
void write_range(int handle, file_position position, const std::uint8_t* buffer, file_position count);

}  // namespace kesta
