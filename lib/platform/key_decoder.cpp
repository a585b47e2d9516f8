// VT100, xterm and Linux console key sequences onto PC scan codes.
#include "platform/key_decoder.h"

namespace kesta {
namespace {

constexpr unsigned char ESC = 27;
constexpr int SCAN_BACKTAB = 15;  // shift-tab

int scan_of_letter(unsigned char final) {
  switch (final) {
    case 'A': return SCAN_UP;
    case 'B': return SCAN_DOWN;
    case 'C': return SCAN_RIGHT;
    case 'D': return SCAN_LEFT;
    case 'H': return SCAN_HOME;
    case 'F': return SCAN_END;
    case 'P': return SCAN_F1;
    case 'Q': return SCAN_F2;
    case 'R': return SCAN_F3;
    case 'S': return SCAN_F4;
    case 'Z': return SCAN_BACKTAB;
    default: return 0;
  }
}

// ESC [ n ~: the number before the first ";".
int scan_of_number(int number) {
  switch (number) {
    case 1: case 7: return SCAN_HOME;
    case 2: return SCAN_INSERT;
    case 3: return SCAN_DELETE;
    case 4: case 8: return SCAN_END;
    case 5: return SCAN_PGUP;
    case 6: return SCAN_PGDN;
    case 11: return SCAN_F1;
    case 12: return SCAN_F2;
    case 13: return SCAN_F3;
    case 14: return SCAN_F4;
    case 15: return SCAN_F5;
    case 17: return SCAN_F6;
    case 18: return SCAN_F7;
    case 19: return SCAN_F8;
    case 20: return SCAN_F9;
    case 21: return SCAN_F10;
    case 23: return SCAN_F11;
    case 24: return SCAN_F12;
    default: return 0;
  }
}

key_decode_result complete(int scan, std::size_t length) {
  return {key_decode_status::complete, scan, length};
}

// ESC [ or ESC O, then parameter bytes, then one final byte.
key_decode_result decode_introduced(const unsigned char* bytes, std::size_t count) {
  bool csi = bytes[1] == '[';
  // Linux console: ESC [ [ A to E are F1 to F5.
  if (csi && count >= 3 && bytes[2] == '[') {
    if (count < 4) return {key_decode_status::incomplete, 0, 0};
    unsigned char letter = bytes[3];
    return complete(letter >= 'A' && letter <= 'E' ? SCAN_F1 + (letter - 'A') : 0, 4);
  }
  int number = 0;
  bool in_first = true;
  for (std::size_t at = 2; at < count; ++at) {
    unsigned char c = bytes[at];
    if (c >= '0' && c <= '9') {
      if (in_first && number < 1000) number = number * 10 + (c - '0');
      continue;
    }
    if (c == ';') {
      in_first = false;
      continue;
    }
    if (c >= 0x20 && c <= 0x3f) continue;  // other parameter and intermediate bytes
    if (c >= 0x40 && c <= 0x7e) {
      if (c == '~') return complete(csi ? scan_of_number(number) : 0, at + 1);
      return complete(scan_of_letter(c), at + 1);
    }
    // A control byte cannot be part of the sequence: drop what came so far.
    return complete(0, at);
  }
  if (count >= KEY_SEQUENCE_MAX) return complete(0, count);
  return {key_decode_status::incomplete, 0, 0};
}

}  // namespace

key_decode_result decode_key_sequence(const unsigned char* bytes, std::size_t count) {
  if (bytes == nullptr || count == 0 || bytes[0] != ESC) return {key_decode_status::not_sequence, 0, 1};
  if (count == 1) return {key_decode_status::incomplete, 0, 0};
  if (bytes[1] != '[' && bytes[1] != 'O') return {key_decode_status::not_sequence, 0, 1};
  return decode_introduced(bytes, count);
}

}  // namespace kesta
