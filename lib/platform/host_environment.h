// The environment and random bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesta {

// The value of the environment variable `name`, or null when it is not set.
// The text is the environment's own: it may be of any length and holds
// whatever the user put there, so a caller checks it before it sizes or
// names anything; it stays valid until the environment is changed.
const char* host_environment(const char* name);

// Fills `count` bytes at `buffer` with random bytes from the kernel. False
// when the kernel cannot give them (the buffer's content is then unknown).
bool host_random_bytes(void* buffer, std::size_t count);

// 64 random bits from the kernel, or, where it cannot give them, bits of the
// clock's count mixed with the process: a value that differs between runs
// and between programs running at once, for names and seeds (not for
// secrets).
std::uint64_t host_random_number();

}  // namespace kesta
