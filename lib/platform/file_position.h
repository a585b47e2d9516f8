// Byte positions and lengths of files: 64 bits on every build, from the
// layout's arithmetic through the host layer to the kernel, so that a file
// past 2 GiB is read and written where it is. The host layer is built with
// 64-bit off_t (_FILE_OFFSET_BITS=64) and checks it at compile time.
#pragma once

#include <cstdint>

namespace kesta {

using file_position = std::int64_t;

}  // namespace kesta
