// Texts of the source, one byte per character (code points 0 to 255).
#include <cstdint>

#include "build/db_source.h"

namespace kesta::dbtool {

// Decodes UTF-8 by hand, advancing one byte for ASCII and two for U+0080 to U+00FF. The bytes C3
// A9 give (3 << 6) | 0x29 = 0xE9. An empty text gives an empty result.
std::string bytes_from_text(const std::string& utf8, const std::string& item) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Two-byte sequences reach U+07FF; only U+0080..U+00FF are bytes.
    if ((lead & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      // The lower bound refuses two-byte forms of ASCII, the upper one characters such as C4 80,
      // which is 0x100. Both fall through to the throw.
      if (code >= 0x80 && code <= 0xFF) {
        bytes += static_cast<char>(code);
        i += 2;
        continue;
      }
    }
    throw source_error(item + ": characters beyond U+00FF cannot be stored as one byte");
  }
  return bytes;
}

// The inverse of bytes_from_text: 0xE9 becomes C3 A9 again.
std::string text_from_bytes(const std::string& bytes) {
  std::string utf8;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      utf8 += static_cast<char>(b);
    } else {
      utf8 += static_cast<char>(0xC0 | (b >> 6));
      utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return utf8;
}

}  // namespace kesta::dbtool
