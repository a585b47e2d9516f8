/*
 * Detects equal keys with an open-addressed set laid over the caller's buffer. Each pass starts
 * with begin_pass and needs the records again through enter_piece, which picks out the keys of
 * that pass and hands them to enter. Agreeing print bits are only a hint: the earlier key is read
 * back from the file, and a real match throws. A full set raises overflowed_, which stops further
 * entering and is not reset by begin_pass.
 */
#include "reindex/duplicate_keys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "reindex/record_stream.h"
#include "reindex/reindex_errors.h"

namespace kesta {

namespace {

constexpr int ENTRY = 6;            // 16 bits of print, ordinal + 1 (0: free)
constexpr double LOAD = 0.7;        // at most this full in one pass
constexpr std::size_t AHEAD = 16;   // entries looked up ahead of the one entered

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDULL;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ULL;
  return x ^ (x >> 33);
}

// Equal keys of one type give equal prints. Bits 0-15 choose the pass,
// 16-31 are kept in the entry, 32-63 choose its place.
std::uint64_t key_print(int record_type, const std::uint8_t* key, int n) {
  // The length is part of the seed because the tail is padded with zeros. A 20-byte key takes two
  // 8-byte rounds and a 4-byte tail.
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

}  // namespace

duplicate_finder::duplicate_finder(const table_file& file, const reindex_layout& layout, std::vector<std::uint8_t>& space)
    : file_(file), layout_(layout), space_(space), entries_(space.size() / ENTRY), earlier_key_(256) {
  // Entries hold ordinal + 1 in 32 bits with 0 meaning free, so the count must stay below the
  // 32-bit limit.
  if (layout.keyed_records() >= 0xFFFFFFFFLL) throw reindex_refusal("it has more keyed records than can be compared");
  plan(layout.keyed_records());
}

void duplicate_finder::plan(std::int64_t keys) {
  // A 6000-byte space has 1000 entries and takes 700 keys a pass, so 1500 keys need 3 passes.
  const std::int64_t per_pass = std::max<std::int64_t>(1, static_cast<std::int64_t>(LOAD * static_cast<double>(entries_)));
  // More passes than prints have parts would not take fewer keys each; a
  // table that small is refused as too small first.
  passes_ = static_cast<int>(std::clamp<std::int64_t>((keys + per_pass - 1) / per_pass, 1, 65536));
}

void duplicate_finder::begin_pass(int pass) {
  pass_ = pass;
  std::fill(space_.begin(), space_.end(), 0);
}

void duplicate_finder::enter_piece(const keyed_type& t, std::int64_t first, const std::uint8_t* records,
                                   std::int64_t count) {
  prints_.clear();
  numbers_.clear();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t* record = records + i * t.record_bytes;
    if (!record_in_use(record)) continue;
    // Later passes see the same records again, so counting there would multiply the total.
    if (pass_ == 0) ++keys_;
    const std::uint64_t print = key_print(t.record_type, record_key(record), t.key_bytes);
    // Equal keys have equal prints and so meet in the same pass; splitting the work cannot hide a
    // duplicate.
    if (static_cast<int>((print & 0xFFFF) % static_cast<unsigned>(passes_)) != pass_) continue;
    prints_.push_back(print);
    numbers_.push_back(static_cast<std::uint32_t>(i));
  }
  // The entries are far apart in memory: each is fetched a few keys ahead.
  for (std::size_t k = 0; k < prints_.size() && !overflowed_; ++k) {
    if (k + AHEAD < prints_.size())
      __builtin_prefetch(space_.data() + ((prints_[k + AHEAD] >> 32) * entries_ >> 32) * ENTRY, 1);
    const std::int64_t i = numbers_[k];
    enter(t, first + i, record_key(records + i * t.record_bytes), prints_[k]);
  }
}

void duplicate_finder::enter(const keyed_type& t, std::int64_t n, const std::uint8_t* key, std::uint64_t print) {
  const auto part = static_cast<std::uint16_t>(print >> 16);
  // Scales the top 32 bits to 0..entries_ - 1 without a division: 0x80000000 with 1000 entries
  // gives 500. The prefetch in enter_piece must use the same formula.
  std::uint64_t at = (print >> 32) * entries_ >> 32;
  for (std::uint64_t probes = 0; probes < entries_; ++probes) {
    std::uint8_t* entry = space_.data() + at * ENTRY;
    std::uint32_t ordinal = 0;
    std::memcpy(&ordinal, entry + 2, 4);
    // Nothing is removed during a pass, so a free entry proves that no equal key was entered
    // before.
    if (ordinal == 0) {
      const auto mine = static_cast<std::uint32_t>(t.first_ordinal + n);   // ordinal + 1
      std::memcpy(entry, &part, 2);
      std::memcpy(entry + 2, &mine, 4);
      return;
    }
    std::uint16_t kept = 0;
    std::memcpy(&kept, entry, 2);
    if (kept == part) {
      // With first_ordinal 100, record 1 is stored as 101: ordinal 100 finds the type, and 101 -
      // 100 gives back record number 1.
      const keyed_type& e = layout_.type_of_ordinal(ordinal - 1);
      const std::int64_t earlier = ordinal - e.first_ordinal;
      if (e.record_type == t.record_type) {
        file_.read_at(t.record_byte(earlier) + 2 * (REC_KEY - 1), earlier_key_.data(),
                      static_cast<std::size_t>(t.key_bytes));
        if (std::memcmp(earlier_key_.data(), key, static_cast<std::size_t>(t.key_bytes)) == 0)
          throw reindex_refusal("records " + std::to_string(earlier) + " and " + std::to_string(n) + " of " +
                                layout_.label(t.record_type) + " have the same key: a search could only find the first");
      }
    }
    at = at + 1 == entries_ ? 0 : at + 1;
  }
  // Reached only after every entry was probed and found taken.
  overflowed_ = true;
}

}  // namespace kesta
