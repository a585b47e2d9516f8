#include "check/named_records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "read/record_walk.h"
#include "format/key_hash.h"
#include "format/layout.h"
#include "platform/host_environment.h"

namespace kesta::dbtool {

namespace {

// A hash of the key bytes, other than the one the table uses, to tell keys
// apart before their bytes are compared: eight bytes at a time, from a
// start of its own in each run of the program, so that no file can be made
// whose distinct keys all share a print and are all compared with each other.
std::uint32_t key_print(const std::uint8_t* key, int size) {
  static const std::uint64_t start = host_random_number();
  std::uint64_t h = start ^ static_cast<std::uint64_t>(size);
  auto mix = [&h](std::uint64_t piece) {
    h = (h ^ piece) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
  };
  int i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t piece;
    std::memcpy(&piece, key + i, 8);
    mix(piece);
  }
  if (i < size) {
    std::uint64_t piece = 0;
    for (int j = 0; i + j < size; ++j) piece |= static_cast<std::uint64_t>(key[i + j]) << (8 * j);
    mix(piece);
  }
  return static_cast<std::uint32_t>(h >> 17) & ((1U << KEY_PRINT_BITS) - 1);
}

// Word 1 and the key of a record of type r, from its first 4 + key_size bytes.
named_record describe(const std::uint8_t* head, int r, int key_size, std::int32_t slots) {
  named_record d;
  std::int16_t word1 = get_int16(head);
  if (word1 <= 0) {
    d.state = named_record::FREE;
    return d;
  }
  if (word1 != r) {
    d.state = named_record::OTHER_TYPE;
    return d;
  }
  const std::uint8_t* key = head + 4;
  d.state = named_record::OF_ITS_TYPE;
  d.check = key_check_byte(key, key_size);
  d.key_print = key_print(key, key_size);
  d.home = key_hash_slot(key_hash_value(static_cast<std::int16_t>(r), key, key_size, byte_order_probe()), slots);
  return d;
}

// Descriptions by ordinal may take this much more than the table itself.
constexpr std::int64_t DIRECT_SLACK = std::int64_t{32} << 20;

// describe of four records of type r at once: their keys hashed side by side.
void describe4(const std::uint8_t* const heads[4], int r, int key_size, std::int32_t slots, named_record d[4]) {
  const std::uint8_t* keys[4];
  for (int k = 0; k < 4; ++k) keys[k] = heads[k] + 4;
  std::int32_t values[4];
  key_hash_values4(static_cast<std::int16_t>(r), keys, key_size, byte_order_probe(), values);
  for (int k = 0; k < 4; ++k) {
    d[k] = {};
    std::int16_t word1 = get_int16(heads[k]);
    d[k].state = word1 <= 0 ? named_record::FREE : word1 != r ? named_record::OTHER_TYPE : named_record::OF_ITS_TYPE;
    if (d[k].state != named_record::OF_ITS_TYPE) continue;
    d[k].check = key_check_byte(keys[k], key_size);
    d[k].key_print = key_print(keys[k], key_size);
    d[k].home = key_hash_slot(values[k], slots);
  }
}

std::int64_t head_bytes(const check_state& s, int r) {
  return 4 + s.types[static_cast<std::size_t>(r)].key_size;
}

}  // namespace

bool same_key(check_state& s, int r, std::int64_t a, std::int64_t b) {
  std::uint8_t key_a[256], key_b[256];
  auto bytes = static_cast<std::size_t>(s.types[static_cast<std::size_t>(r)].key_size);
  return bytes <= sizeof key_a &&
         s.file.read_at(record_position(s.layout, r, a) + 4, key_a, bytes) == bytes &&
         s.file.read_at(record_position(s.layout, r, b) + 4, key_b, bytes) == bytes &&
         std::memcmp(key_a, key_b, bytes) == 0;
}

// 2 bits of state, 1 unused, 8 of check byte, the print, then 31 bits of home slot.
std::uint64_t named_records::pack(const named_record& d) {
  return d.state | static_cast<std::uint64_t>(d.check) << 3 | static_cast<std::uint64_t>(d.key_print) << 11 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(d.home)) << (11 + KEY_PRINT_BITS);
}

named_records::named_records(check_state& s, std::int32_t slots, const check_reads& reads)
    : s_(s), slots_(slots), window_(reads.window) {
  const db_layout& l = s.layout;
  std::vector<span_place> spans;
  for (int r = 1; r <= l.h.NREC; ++r) {
    type_state& t = s.types[static_cast<std::size_t>(r)];
    if (t.key_size == 0 || !t.placed) continue;
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      extent_span& span = t.spans[k];
      if (span.count == 0) continue;
      span_place p;
      p.r = r;
      p.span = &span;
      p.count = span.count;
      p.position = record_position(l, r, span.first);
      p.record_bytes = 2 * static_cast<std::int64_t>(l.record_length[static_cast<std::size_t>(r)]);
      spans.push_back(p);
    }
  }
  std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  // Spans lie apart in the file: ordinals in the order of the records.
  std::int64_t next = 0;
  for (span_place& p : spans) {
    p.first_ordinal = next;
    p.span->ordinal = next;
    next += p.count;
    places_.push_back(p);
  }
  bits_.assign(static_cast<std::size_t>((next + 63) / 64), 0);
  direct_ = !reads.by_rank && 8 * next <= 6 * static_cast<std::int64_t>(std::max(slots, 0)) + DIRECT_SLACK;
}

std::int64_t named_records::next_marked(std::int64_t from, std::int64_t end) const {
  while (from < end) {
    auto word = static_cast<std::size_t>(from >> 6);
    std::uint64_t rest = bits_[word] >> (from & 63);
    if (rest != 0) return std::min(end, from + std::countr_zero(rest));
    from = (from | 63) + 1;
  }
  return end;
}

// One sweep over the marked records in the order of the file, each read a
// window of up to `window_` bytes that ends with the last marked record of
// it. Records a read leaves out (a failing read) stay unread; they are not
// tried again.
void named_records::read() {
  if (direct_) {
    found_ = host_word_table(bits_.size() * 64);
  } else {
    ranks_.resize(bits_.size());
    std::size_t marked = 0;
    for (std::size_t w = 0; w < bits_.size(); ++w) {
      ranks_[w] = static_cast<std::uint32_t>(marked);
      marked += static_cast<std::size_t>(std::popcount(bits_[w]));
    }
    found_ = host_word_table(marked);
  }
  std::vector<std::uint8_t> window;
  for (const span_place& p : places_) {
    const std::int64_t end = p.first_ordinal + p.count;
    const std::int64_t head = head_bytes(s_, p.r);
    const int key_size = s_.types[static_cast<std::size_t>(p.r)].key_size;
    auto position_of = [&](std::int64_t o) { return p.position + (o - p.first_ordinal) * p.record_bytes; };
    for (std::int64_t o = next_marked(p.first_ordinal, end); o < end;) {
      const std::int64_t start = position_of(o);
      std::int64_t last = o;
      for (std::int64_t n = next_marked(o + 1, end);
           n < end && position_of(n) + head - start <= static_cast<std::int64_t>(window_); n = next_marked(n + 1, end))
        last = n;
      window.resize(static_cast<std::size_t>(position_of(last) + head - start));
      const auto got = static_cast<std::int64_t>(s_.file.read_at(start, window.data(), window.size()));
      // Four at a time while the read holds them; the rest one by one.
      while (o <= last) {
        std::int64_t four[4] = {o, 0, 0, 0};
        int k = 1;
        for (; k < 4; ++k) {
          four[k] = next_marked(four[k - 1] + 1, end);
          if (four[k] > last) break;
        }
        if (k == 4 && position_of(four[3]) - start + head <= got) {
          const std::uint8_t* heads[4];
          for (int j = 0; j < 4; ++j) heads[j] = window.data() + (position_of(four[j]) - start);
          named_record d[4];
          describe4(heads, p.r, key_size, slots_, d);
          for (int j = 0; j < 4; ++j) found_[static_cast<std::size_t>(place_of(four[j]))] = pack(d[j]);
          o = next_marked(four[3] + 1, end);
          continue;
        }
        named_record d;
        const std::int64_t at = position_of(o) - start;
        if (at + head <= got) d = describe(window.data() + at, p.r, key_size, slots_);
        found_[static_cast<std::size_t>(place_of(o))] = pack(d);
        o = next_marked(o + 1, end);
      }
    }
  }
}

void named_records::mark_hashed() {
  for (const span_place& p : places_) {
    const std::int64_t end = p.first_ordinal + p.count;
    for (std::int64_t o = next_marked(p.first_ordinal, end); o < end; o = next_marked(o + 1, end))
      if ((found_[static_cast<std::size_t>(place_of(o))] & NAMED) != 0)
        p.span->hashed[static_cast<std::size_t>(o - p.first_ordinal)] = true;
  }
}

}  // namespace kesta::dbtool
