// Whether a database file was written with another byte or word order, from
// its header alone: NREC decides the bytes, the hash table geometry the words.
// Pure functions over the header bytes, so that any reader of files can tell
// a foreign file from a damaged one before it trusts a number.
#pragma once

#include <cstdint>

#include "format/layout.h"

namespace kesta {

inline std::uint16_t exchange_bytes16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v << 8) | (v >> 8));
}

// The two bytes within each 16-bit half exchanged.
inline std::int32_t exchange_bytes_of_halves(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  std::uint32_t low = exchange_bytes16(static_cast<std::uint16_t>(u & 0xFFFF));
  std::uint32_t high = exchange_bytes16(static_cast<std::uint16_t>(u >> 16));
  return static_cast<std::int32_t>((high << 16) | low);
}

inline std::int32_t exchange_halves(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  return static_cast<std::int32_t>((u << 16) | (u >> 16));
}

// 0 when the hash table geometry holds together, else 1.
inline int header_inconsistent(std::int32_t start, std::int32_t end, std::int32_t length,
                               std::int32_t data_area) {
  std::int64_t s = start, e = end, l = length, d = data_area;
  if (s > 0 && e > s && e - s == 3 * l && d - e >= 1 && d - e <= 512) return 0;
  return 1;
}

struct header_order {
  bool bytes = false;        // the two bytes of every 16-bit word are exchanged
  bool words = false;        // the two halves of every 32-bit value are exchanged
  bool nrec_invalid = false; // NREC lies outside 0..255 in both byte orders
  bool geometry_invalid = false;  // the geometry holds in neither word order
};

// The conversion program's header test on the first HEADER_SIZE bytes.
inline header_order header_order_of(const std::uint8_t* header) {
  header_order order;
  std::int16_t nrec = get_int16(header + HDR_NREC);
  if (nrec < 0 || nrec > NREC_MAX) {
    order.bytes = true;
    auto exchanged = static_cast<std::int16_t>(exchange_bytes16(static_cast<std::uint16_t>(nrec)));
    if (exchanged < 0 || exchanged > NREC_MAX) {
      order.nrec_invalid = true;
      return order;
    }
  }
  std::int32_t v[4] = {get_int32(header + HDR_HTLSTRT), get_int32(header + HDR_HTLEND),
                       get_int32(header + HDR_HTLTH), get_int32(header + HDR_SDAREA)};
  if (order.bytes)
    for (auto& x : v) x = exchange_bytes_of_halves(x);
  if (header_inconsistent(v[0], v[1], v[2], v[3])) {
    for (auto& x : v) x = exchange_halves(x);
    if (header_inconsistent(v[0], v[1], v[2], v[3]))
      order.geometry_invalid = true;
    else
      order.words = true;
  }
  return order;
}

}  // namespace kesta
