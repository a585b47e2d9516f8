/*
 * Keeps each type's chain sorted, so that membership is a binary search.
 */
#include "free_chains.h"

#include <algorithm>

namespace kesta {

void free_chains::keep(int record_type, std::vector<std::int32_t> records) {
  auto r = static_cast<std::size_t>(record_type);
  if (records_.size() <= r) {
    records_.resize(r + 1);
    // Types passed over by the growth stay unkept, which differs from a kept empty chain.
    kept_.resize(r + 1, false);
  }
  std::sort(records.begin(), records.end());
  total_ += records.size();
  records_[r] = std::move(records);
  kept_[r] = true;
}

bool free_chains::kept(int record_type) const {
  auto r = static_cast<std::size_t>(record_type);
  // A negative type becomes a huge index, hence the sign test first.
  return record_type >= 0 && r < kept_.size() && kept_[r];
}

bool free_chains::on_chain(int record_type, std::int64_t record) const {
  if (!kept(record_type)) return false;
  const auto& records = records_[static_cast<std::size_t>(record_type)];
  return std::binary_search(records.begin(), records.end(), record);
}

}  // namespace kesta
