// A filter of the keys entered so far, to tell cheaply that a key is new.
//
// Two records of one type with the same key would leave the later one where
// no search finds it. Equal keys share their home slot and check byte, so a
// duplicate is always among the slots the later key's probe passes with its
// type and check byte; the key of such a slot must be read back from its
// record to be compared. The filter (a Bloom filter in blocks of one cache
// line) says for nearly every new key that no earlier key can equal it, so
// that reads back are rare; it never misses a key that was entered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kesta {

class key_filter {
 public:
  // About `bits_per_key` bits for each of `keys` keys, within `limit_bytes`.
  key_filter(std::int64_t keys, int bits_per_key, std::int64_t limit_bytes) {
    std::int64_t blocks = keys * bits_per_key / BLOCK_BITS + 1;
    blocks = std::min(blocks, std::max<std::int64_t>(1, limit_bytes / (BLOCK_BITS / 8)));
    blocks_.assign(static_cast<std::size_t>(blocks) * WORDS, 0);
  }

  // A print of a key of one record type: equal keys give equal prints.
  static std::uint64_t print_of(int record_type, const std::uint8_t* key, int n) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (static_cast<std::uint64_t>(record_type) << 32 | static_cast<std::uint64_t>(n));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, key + i, 8);
      h = mix(h ^ w);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, key + i, static_cast<std::size_t>(n - i));
    return mix(h ^ tail ^ 0xA5);
  }

  // Adds the print; true when it may have been added before.
  bool add(std::uint64_t print) {
    std::uint64_t* block = blocks_.data() + block_of(print) * WORDS;
    bool seen = true;
    for (int k = 0; k < PROBES; ++k) {
      unsigned bit = static_cast<unsigned>(print >> (9 * k)) & (BLOCK_BITS - 1);
      std::uint64_t mask = std::uint64_t{1} << (bit % 64);
      seen = seen && (block[bit / 64] & mask) != 0;
      block[bit / 64] |= mask;
    }
    return seen;
  }

  std::size_t bytes() const { return blocks_.size() * sizeof(std::uint64_t); }

 private:
  static constexpr int BLOCK_BITS = 512;
  static constexpr int WORDS = BLOCK_BITS / 64;
  static constexpr int PROBES = 4;   // bits set per key, from the print's low 36 bits

  static std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    return x ^ (x >> 33);
  }
  std::size_t block_of(std::uint64_t print) const {
    // The high half picks the block, apart from the bits of the low half.
    auto blocks = static_cast<unsigned __int128>(blocks_.size() / WORDS);
    return static_cast<std::size_t>(((print >> 32) * blocks) >> 32);
  }

  std::vector<std::uint64_t> blocks_;
};

}  // namespace kesta
