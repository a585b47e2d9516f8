// The free chains as the read-only pass before the question found them:
// for each record type, the records on its chain, so that the pass through
// the records in phase III converts their links where it meets them,
// instead of a walk of seeks and small reads and writes of its own. A type
// whose chain is longer than the numbers kept for it is left to that walk.
#pragma once

#include <cstdint>
#include <vector>

namespace kesta {

class free_chains {
 public:
  // Keeps the chain of `record_type` (its records, in any order).
  void keep(int record_type, std::vector<std::int32_t> records);
  bool kept(int record_type) const;
  // True when `record` is on the kept chain of `record_type`.
  bool on_chain(int record_type, std::int64_t record) const;
  std::size_t records_kept() const { return total_; }

  // At most this many records of all chains together are kept (4 bytes each).
  static constexpr std::size_t RECORDS_KEPT = std::size_t{1} << 20;

 private:
  std::vector<std::vector<std::int32_t>> records_;   // by record type, sorted
  std::vector<bool> kept_;
  std::size_t total_ = 0;
};

}  // namespace kesta
