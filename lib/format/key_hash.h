// The hash of a key and its check byte, apart from any open database, so that
// a builder of files enters keys exactly where the search looks for them.
#pragma once

#include <cstdint>
#include <cstring>

namespace kesta {

// 0 on a host that stores the low byte of a 16-bit number first, 1 otherwise.
inline int byte_order_probe() {
  const std::uint16_t one = 1;
  std::uint8_t bytes[2];
  std::memcpy(bytes, &one, sizeof bytes);
  return bytes[1];
}

// XOR of the n key bytes.
inline std::uint8_t key_check_byte(const void* key, int n) {
  const auto* bytes = static_cast<const std::uint8_t*>(key);
  std::uint8_t check = 0;
  for (int i = 0; i < n; ++i) check = static_cast<std::uint8_t>(check ^ bytes[i]);
  return check;
}

// The hash of a key of n bytes before it is reduced to a slot: 16-bit pieces
// of the key in host order, wrapping 32-bit arithmetic, the result shifted
// left by 2 with its top bit cleared. `order` is byte_order_probe() of the
// host whose pieces are wanted.
inline std::int32_t key_hash_value(std::int16_t record_type, const void* key, int n, int order) {
  const auto* p = static_cast<const std::uint8_t*>(key);
  std::uint32_t h = 1;
  for (int i = 0; i < n; ++i) {
    std::uint8_t c;
    if (i == n - 1 && n % 2 == 1) {
      c = *p;
    } else {
      c = i % 2 == 0 ? p[order] : p[-order];
      ++p;
    }
    auto upper = static_cast<std::int16_t>(h >> 16);
    h = (h << 7) + static_cast<std::uint32_t>(static_cast<std::int32_t>(upper)) +
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c))) +
        static_cast<std::uint32_t>(static_cast<std::int32_t>(record_type));
  }
  h = (h << 2) & 0x7FFFFFFFU;
  return static_cast<std::int32_t>(h);
}

// key_hash_value of four keys of n bytes at once, into `values`: the steps
// of one key wait on each other, those of four keys do not.
inline void key_hash_values4(std::int16_t record_type, const std::uint8_t* const keys[4], int n, int order,
                             std::int32_t values[4]) {
  const auto r = static_cast<std::uint32_t>(static_cast<std::int32_t>(record_type));
  auto step = [r](std::uint32_t h, std::uint8_t c) {
    auto upper = static_cast<std::int16_t>(h >> 16);
    return (h << 7) + static_cast<std::uint32_t>(static_cast<std::int32_t>(upper)) +
           static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c))) + r;
  };
  const std::uint8_t *k0 = keys[0], *k1 = keys[1], *k2 = keys[2], *k3 = keys[3];
  std::uint32_t h0 = 1, h1 = 1, h2 = 1, h3 = 1;
  for (int i = 0; i < n; ++i) {
    // Byte i of the key in the order key_hash_value takes them.
    const int at = i == n - 1 && n % 2 == 1 ? i : i % 2 == 0 ? i + order : i - order;
    h0 = step(h0, k0[at]);
    h1 = step(h1, k1[at]);
    h2 = step(h2, k2[at]);
    h3 = step(h3, k3[at]);
  }
  values[0] = static_cast<std::int32_t>((h0 << 2) & 0x7FFFFFFFU);
  values[1] = static_cast<std::int32_t>((h1 << 2) & 0x7FFFFFFFU);
  values[2] = static_cast<std::int32_t>((h2 << 2) & 0x7FFFFFFFU);
  values[3] = static_cast<std::int32_t>((h3 << 2) & 0x7FFFFFFFU);
}

// Slot index 0 .. slots - 1 of a hash value; `slots` is positive.
inline std::int32_t key_hash_slot(std::int32_t hash_value, std::int32_t slots) {
  return hash_value % slots;
}

}  // namespace kesta
