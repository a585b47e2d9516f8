// The keys the hash check meets in one run of slots (non-empty slots between
// two empty ones), found again by an id that equal keys share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kesta::dbtool {

// The keys met in one run of slots, by an id that equal keys share: a flat
// table, emptied in the time its entries take, since most runs are short
// and there are millions of them.
class run_keys {
 public:
  struct entry {
    std::uint64_t id;
    std::int64_t slot, record;
    std::size_t place;   // in table_
  };

  std::size_t size() const { return entries_.size(); }

  // Calls `visit` with each entry of the id until it returns true.
  template <typename Visit>
  void find(std::uint64_t id, Visit visit) const {
    if (table_.empty()) return;
    for (std::size_t at = place_of(id);; at = (at + 1) & (table_.size() - 1)) {
      std::uint32_t e = table_[at];
      if (e == 0) return;
      if (entries_[e - 1].id == id && visit(entries_[e - 1])) return;
    }
  }

  void add(std::uint64_t id, std::int64_t slot, std::int64_t record) {
    if (2 * (entries_.size() + 1) > table_.size()) grow();   // at most half full: short probes
    entries_.push_back({id, slot, record, settle(id, static_cast<std::uint32_t>(entries_.size() + 1))});
  }

  // A table left large by a long run is let go: the short runs after it
  // would meet it all over.
  void clear() {
    if (table_.size() > 1024) table_.clear();
    else for (const entry& e : entries_) table_[e.place] = 0;
    entries_.clear();
  }

 private:
  std::size_t place_of(std::uint64_t id) const {
    return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ULL) >> 32) & (table_.size() - 1);
  }
  std::size_t settle(std::uint64_t id, std::uint32_t e) {
    std::size_t at = place_of(id);
    while (table_[at] != 0) at = (at + 1) & (table_.size() - 1);
    table_[at] = e;
    return at;
  }
  void grow() {
    table_.assign(std::max<std::size_t>(32, 2 * table_.size()), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      entries_[i].place = settle(entries_[i].id, static_cast<std::uint32_t>(i + 1));
  }

  std::vector<entry> entries_;        // in the order met
  std::vector<std::uint32_t> table_;  // 1 + index in entries_, 0 = free; a power of two long
};

}  // namespace kesta::dbtool
