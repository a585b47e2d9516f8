// Memory for a large table that is met at random: pages the host makes
// large where it can, so that each look-up costs fewer misses of the
// processor's page cache; zero from the start without being written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesta {

class host_word_table {
 public:
  host_word_table() = default;
  // `count` words of zero; throws std::bad_alloc when the host has no room.
  explicit host_word_table(std::size_t count);
  ~host_word_table();
  host_word_table(host_word_table&& other) noexcept;
  host_word_table& operator=(host_word_table&& other) noexcept;
  host_word_table(const host_word_table&) = delete;
  host_word_table& operator=(const host_word_table&) = delete;

  std::uint64_t* data() { return words_; }
  const std::uint64_t* data() const { return words_; }
  std::size_t size() const { return count_; }
  std::uint64_t& operator[](std::size_t i) { return words_[i]; }
  std::uint64_t operator[](std::size_t i) const { return words_[i]; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  std::uint64_t* words_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace kesta
