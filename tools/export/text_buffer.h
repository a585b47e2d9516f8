// The one output buffer of a text writer: a row is formatted straight into
// room made for its worst case, and the buffer handed on when it is full.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace kesta::dbtool {

class text_buffer {
 public:
  // Where `need` bytes may be written; done() tells how far they went.
  char* room(std::size_t need) {
    if (used_ + need > bytes_.size()) bytes_.resize(std::max(2 * bytes_.size(), used_ + need));
    return bytes_.data() + used_;
  }
  void done(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }

  void append(std::string_view text) {
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    done(at + text.size());
  }

  const char* data() const { return bytes_.data(); }
  std::size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  void clear() { used_ = 0; }

 private:
  std::string bytes_;
  std::size_t used_ = 0;
};

}  // namespace kesta::dbtool
