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

// Scan codes of the extended keys, as the second value after 0.
constexpr int SCAN_F1 = 59, SCAN_F2 = 60, SCAN_F3 = 61, SCAN_F4 = 62, SCAN_F5 = 63,
              SCAN_F6 = 64, SCAN_F7 = 65, SCAN_F8 = 66, SCAN_F9 = 67, SCAN_F10 = 68,
              SCAN_F11 = 133, SCAN_F12 = 134;
constexpr int SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_LEFT = 75,
              SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81,
              SCAN_INSERT = 82, SCAN_DELETE = 83;

// Longest sequence kept; a longer one is dropped as an unknown key.
constexpr std::size_t KEY_SEQUENCE_MAX = 16;

// `bytes[0]` is ESC and `count` at least 1.
key_decode_result decode_key_sequence(const unsigned char* bytes, std::size_t count);

}  // namespace kesta
