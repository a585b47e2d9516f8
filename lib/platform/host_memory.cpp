/*
 * Maps anonymous zero-filled memory for a table of 64-bit words and lines the first word up with a
 * 2 MiB boundary, so that the kernel can back it with large pages. The object owns the whole
 * mapping, while the words start somewhere inside it. Unmapping therefore uses the mapping's own
 * address and length, and a move hands over all four fields together.
 */
#include "platform/host_memory.h"

#include <new>
#include <utility>

#include <sys/mman.h>

namespace kesta {

namespace {

constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;

}  // namespace

host_word_table::host_word_table(std::size_t count) : count_(count) {
  if (count == 0) return;
  // Keeps the rounding sum below from wrapping round to a small mapping.
  if (count > (SIZE_MAX - 2 * LARGE_PAGE) / sizeof(std::uint64_t)) throw std::bad_alloc();
  // One large page more, so that the words can start on a boundary of one.
  mapped_ = (count * sizeof(std::uint64_t) + 2 * LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
  mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    throw std::bad_alloc();
  }
  // Skips at most one byte less than a large page, so the words still fit: a count of 1 maps 4 MiB
  // and leaves 2 MiB from the boundary.
  auto start = (reinterpret_cast<std::uintptr_t>(mapping_) + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
  words_ = reinterpret_cast<std::uint64_t*>(start);
  // Advice only: where the host has no large pages, small ones serve.
  (void)::madvise(words_, mapped_ - LARGE_PAGE, MADV_HUGEPAGE);
}

host_word_table::~host_word_table() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
}

host_word_table::host_word_table(host_word_table&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      words_(std::exchange(other.words_, nullptr)),
      count_(std::exchange(other.count_, 0)) {}

host_word_table& host_word_table::operator=(host_word_table&& other) noexcept {
  if (this != &other) {
    if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    words_ = std::exchange(other.words_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

}  // namespace kesta
