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

constexpr std::size_t WINDOW_BYTES = 1 << 18;   // one read of the sweep
constexpr int DIGIT_BITS = 12;                  // at most, of the radix sort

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

// Sorts `keys` by bits low .. low + width - 1, least significant digit
// first; `scratch` is taken as the second buffer.
void radix_sort(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch, int low, int width) {
  scratch.resize(keys.size());
  const int passes = (width + DIGIT_BITS - 1) / DIGIT_BITS;
  if (passes == 0) return;
  const int digit = (width + passes - 1) / passes;
  std::vector<std::size_t> start(std::size_t{1} << digit);
  for (int shift = low; shift < low + width; shift += digit) {
    const std::uint64_t mask = (std::uint64_t{1} << digit) - 1;
    std::fill(start.begin(), start.end(), 0);
    for (std::uint64_t k : keys) ++start[(k >> shift) & mask];
    std::size_t sum = 0;
    for (std::size_t& c : start) sum += std::exchange(c, sum);
    for (std::uint64_t k : keys) scratch[start[(k >> shift) & mask]++] = k;
    keys.swap(scratch);
  }
}

// A record in use is marked as named by a slot; one of its type named
// before is a duplicate.
void mark_named(named_record& d, extent_span& span, std::int64_t index) {
  if (d.state != named_record::OF_ITS_TYPE && d.state != named_record::OTHER_TYPE) return;
  auto at = static_cast<std::size_t>(index);
  d.duplicate = d.state == named_record::OF_ITS_TYPE && span.hashed[at];
  span.hashed[at] = true;
}

std::int64_t head_bytes(const check_state& s, int r) {
  return 4 + s.types[static_cast<std::size_t>(r)].key_size;
}

}  // namespace

named_record read_named_record(check_state& s, extent_span& span, int r, std::int64_t n) {
  std::uint8_t head[4 + 256];
  auto bytes = static_cast<std::size_t>(head_bytes(s, r));
  if (bytes > sizeof head || s.file.read_at(record_position(s.layout, r, n), head, bytes) < bytes) return {};
  named_record d = describe(head, r, s.types[static_cast<std::size_t>(r)].key_size, s.layout.h.HTLTH);
  mark_named(d, span, n - span.first);
  return d;
}

bool same_key(check_state& s, int r, std::int64_t a, std::int64_t b) {
  std::uint8_t key_a[256], key_b[256];
  auto bytes = static_cast<std::size_t>(s.types[static_cast<std::size_t>(r)].key_size);
  return bytes <= sizeof key_a &&
         s.file.read_at(record_position(s.layout, r, a) + 4, key_a, bytes) == bytes &&
         s.file.read_at(record_position(s.layout, r, b) + 4, key_b, bytes) == bytes &&
         std::memcmp(key_a, key_b, bytes) == 0;
}

// 2 bits of state, 1 of duplicate, 8 of check byte, the print, then 31 bits of home slot.
std::uint64_t named_records::pack(const named_record& d) {
  return d.state | static_cast<std::uint64_t>(d.duplicate) << 2 | static_cast<std::uint64_t>(d.check) << 3 |
         static_cast<std::uint64_t>(d.key_print) << 11 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(d.home)) << (11 + KEY_PRINT_BITS);
}

named_records::named_records(check_state& s, std::int32_t slots, std::size_t capacity)
    : s_(s), slots_(slots), capacity_(std::clamp<std::size_t>(capacity, 1, std::size_t{1} << RANK_BITS)) {
  const db_layout& l = s.layout;
  span_ordinal_.assign(static_cast<std::size_t>(l.h.NREC + 1) * EXTENT_COUNT, -1);
  std::vector<std::pair<span_place, int>> spans;   // with their index in span_ordinal_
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
      spans.emplace_back(p, r * EXTENT_COUNT + k);
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const auto& a, const auto& b) { return a.first.position < b.first.position; });
  // Spans apart in the file, in its order: ordinals in the order of the records.
  std::int64_t next = 0;
  for (auto& [p, index] : spans) {
    if (p.count > (std::int64_t{1} << (64 - RANK_BITS)) - next) break;   // read on their own
    p.first_ordinal = next;
    span_ordinal_[static_cast<std::size_t>(index)] = next;
    next += p.count;
    places_.push_back(p);
  }
  ordinal_bits_ = std::bit_width(static_cast<std::uint64_t>(next));
  keys_.reserve(std::min<std::size_t>(capacity_, static_cast<std::size_t>(std::max(slots, 0))));
}

// One sweep over the records in the order of the file, each read a window of
// up to WINDOW_BYTES that ends with the last record of it wanted. Records a
// read leaves out (a failing read) stay unread; they are not tried again.
void named_records::read() {
  radix_sort(keys_, found_, RANK_BITS, ordinal_bits_);
  std::vector<std::uint8_t> window;
  std::int64_t window_start = 0, window_end = 0, window_planned = 0;
  std::size_t place = 0;
  auto where = [&](std::uint64_t key, std::size_t& p) {
    std::int64_t ordinal = static_cast<std::int64_t>(key >> RANK_BITS);
    while (ordinal >= places_[p].first_ordinal + places_[p].count) ++p;
    return places_[p].position + (ordinal - places_[p].first_ordinal) * places_[p].record_bytes;
  };
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    std::int64_t position = where(keys_[i], place);
    const span_place& p = places_[place];
    const std::int64_t head = head_bytes(s_, p.r);
    if (position < window_start || position + head > window_planned) {
      std::int64_t end = position + head;
      std::size_t ahead = place;
      for (std::size_t j = i + 1; j < keys_.size(); ++j) {
        std::int64_t next = where(keys_[j], ahead);
        if (ahead != place || next + head - position > static_cast<std::int64_t>(WINDOW_BYTES)) break;
        end = next + head;
      }
      window.resize(static_cast<std::size_t>(end - position));
      window_start = position;
      window_planned = end;
      window_end = position + static_cast<std::int64_t>(s_.file.read_at(position, window.data(), window.size()));
    }
    named_record d;
    if (position + head <= window_end) {
      d = describe(window.data() + (position - window_start), p.r,
                   s_.types[static_cast<std::size_t>(p.r)].key_size, slots_);
      mark_named(d, *p.span, (position - p.position) / p.record_bytes);
    }
    found_[keys_[i] & ((std::uint64_t{1} << RANK_BITS) - 1)] = pack(d);
  }
}

}  // namespace kesta::dbtool
