// Escape sequences of cursor, editing and function keys, decoded from the
// bytes a terminal sends. Pure, so that it can be tried without a terminal.
#pragma once

#include <cstddef>

namespace kesta {

enum class key_decode_status {
  complete,      // `length` bytes make one key: `scan`, or 0 for a key we do not know
  incomplete,    // a prefix of a sequence: more bytes may complete it
  not_sequence,  // the ESC stands alone; the bytes after it are keys of their own
};

struct key_decode_result {
  key_decode_status status;
  int scan;
  std::size_t length;
};

// Longest sequence kept; a longer one is dropped as an unknown key.
constexpr std::size_t KEY_SEQUENCE_MAX = 16;

// `bytes[0]` is ESC and `count` at least 1.
key_decode_result decode_key_sequence(const unsigned char* bytes, std::size_t count);

}  // namespace kesta
