#include "field_lookup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "dict/dictionary.h"

namespace kesta {

namespace {

// Index of the first zero byte of a word in memory order, 8 when none.
int first_zero_byte(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::uint64_t zeros = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
  return zeros == 0 ? 8 : std::countr_zero(zeros) / 8;
}

// The bytes of the word before memory index `count` (0 .. 7), the rest zero.
std::uint64_t first_bytes(std::uint64_t word, int count) {
  std::uint64_t mask = (std::uint64_t{1} << (8 * count)) - 1;
  if constexpr (std::endian::native == std::endian::big) mask = ~(~std::uint64_t{0} >> (8 * count));
  return word & mask;
}

std::uint64_t word_at(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// The request's names as words: false when one has no NUL within its width
// or is empty. `copy` holds the request and 10 bytes more: the field name's
// last word reaches past the request.
template <typename Key>
bool request_key(const unsigned char* copy, Key& key) {
  std::uint64_t record = word_at(copy + REQ_RECORD_NAME);
  int length = first_zero_byte(record);
  if (length == 0 || (length == 8 && copy[REQ_RECORD_NAME + 8] != 0)) return false;
  key.w[0] = length == 8 ? record : first_bytes(record, length);
  int w = 1;
  for (int at = 0;; at += 8, ++w) {
    std::uint64_t word = word_at(copy + REQ_FIELD_NAME + at);
    int zero = first_zero_byte(word);
    if (zero == 8) {
      key.w[w] = word;
      if (w == 6) return false;   // 48 bytes without a NUL
      continue;
    }
    if (at + zero >= REQ_FIELD_NAME_WIDTH || at + zero == 0) return false;
    key.w[w] = first_bytes(word, zero);
    break;
  }
  for (++w; w < 7; ++w) key.w[w] = 0;
  return true;
}

// The words of a pair of names of the dictionary; false when no request
// can carry them (empty, or too long for its width).
template <typename Key>
bool names_key(const char* record_name, const char* field_name, Key& key) {
  unsigned char copy[REQUEST_SIZE + 10] = {};
  std::size_t record_length = std::strlen(record_name), field_length = std::strlen(field_name);
  if (record_length >= REQ_RECORD_NAME_WIDTH || field_length >= REQ_FIELD_NAME_WIDTH) return false;
  // The copy is zero-filled: each name keeps its NUL.
  std::copy_n(record_name, record_length, copy + REQ_RECORD_NAME);
  std::copy_n(field_name, field_length, copy + REQ_FIELD_NAME);
  return request_key(copy, key);
}

// Seven products summed, then mixed: the words are multiplied side by side.
template <typename Key>
std::uint64_t hash_of(const Key& key) {
  constexpr std::uint64_t odd[7] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                                    0xD6E8FEB86659FD93ULL, 0xFF51AFD7ED558CCDULL, 0xC4CEB9FE1A85EC53ULL,
                                    0x94D049BB133111EBULL};
  std::uint64_t h = 0;
  for (int w = 0; w < 7; ++w) h += key.w[w] * odd[w];
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 29);
}

template <typename Key>
bool same_key(const Key& a, const Key& b) {
  std::uint64_t differ = 0;
  for (int w = 0; w < 7; ++w) differ |= a.w[w] ^ b.w[w];
  return differ == 0;
}

}  // namespace

// The first entry of a key is kept: the lowest record type, the lowest field.
void field_index::insert(const key_words& key, int field) {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hash_of(key) & mask;; at = (at + 1) & mask) {
    entry& e = table_[at];
    if (e.key.w[0] == 0) {
      e.key = key;
      e.field = field;
      return;
    }
    if (same_key(e.key, key)) return;
  }
}

void field_index::build() {
  // Only the lowest record type of a name is searched.
  std::vector<std::pair<key_words, int>> pairs;
  std::unordered_set<std::string_view> searched;
  for (int r = 1; r <= dict.NREC; ++r) {
    const char* record_name = dict.record_names.entries[static_cast<std::size_t>(r)];
    if (!searched.insert(record_name).second) continue;
    const field_span& span = dict.field_range[static_cast<std::size_t>(r)];
    for (int f = span.first; f != 0 && f <= span.last; ++f) {
      const field_entry& e = dict.fields[static_cast<std::size_t>(f)];
      if (e.record_type != r || e.type_code == TYPE_HIDDEN) continue;
      key_words key;
      if (names_key(record_name, dict.field_names.entries[static_cast<std::size_t>(f)], key))
        pairs.emplace_back(key, f);
    }
  }
  table_.assign(std::bit_ceil(2 * pairs.size() + 2), entry{});
  for (const auto& [key, f] : pairs) insert(key, f);
}

int field_index::lookup_request(const unsigned char* request) const {
  unsigned char copy[REQUEST_SIZE + 10];
  std::memcpy(copy, request, REQUEST_SIZE);
  std::memset(copy + REQUEST_SIZE, 0, sizeof copy - REQUEST_SIZE);
  key_words key;
  if (!request_key(copy, key)) return NOT_FOUND;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hash_of(key) & mask;; at = (at + 1) & mask) {
    const entry& e = table_[at];
    if (e.key.w[0] == 0) return NOT_FOUND;
    if (same_key(e.key, key)) return e.field;
  }
}

}  // namespace kesta
