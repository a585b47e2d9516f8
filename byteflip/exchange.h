// The two exchanges of a conversion: the bytes of each 16-bit word, and the
// 16-bit halves of a 32-bit value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kesta {

// Exchanges bytes 0 and 1, 2 and 3, ... of the `count` bytes at `from` into
// `to` (which may be `from`); an odd last byte is copied unchanged.
inline void exchange_bytes(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
  // Eight bytes at a time: four words in one 64-bit value.
  constexpr std::uint64_t LOW_BYTES = 0x00FF00FF00FF00FFULL;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, from + i, 8);
    v = ((v & LOW_BYTES) << 8) | ((v >> 8) & LOW_BYTES);
    std::memcpy(to + i, &v, 8);
  }
  from += i;
  to += i;
  count -= i;
  for (std::size_t pair = 0; pair < count / 2; ++pair) {
    std::uint8_t low = from[2 * pair];
    std::uint8_t high = from[2 * pair + 1];
    to[2 * pair] = high;
    to[2 * pair + 1] = low;
  }
  if (count % 2 != 0) to[count - 1] = from[count - 1];
}

inline std::uint16_t exchange_bytes16(std::uint16_t value) {
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

inline std::int32_t exchange_halves(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>((bits >> 16) | (bits << 16));
}

// The 32-bit value stored at `at` (4 bytes) with its halves exchanged in place.
inline void exchange_halves_at(std::uint8_t* at) {
  std::uint8_t first[2];
  std::memcpy(first, at, 2);
  std::memmove(at, at + 2, 2);
  std::memcpy(at + 2, first, 2);
}

}  // namespace kesta
