// Showing source bytes in messages.
#include "zet_lang/zet_shown.h"

#include <cstdio>

namespace kesta::dbtool {

namespace {
constexpr std::size_t SHOWN_MAX = 60;
}

std::string shown(const std::string& bytes) {
  std::string out = "\"";
  // The limit counts source bytes before escaping: 60 bytes show whole, 61 show the first 57 and
  // the dots.
  std::size_t count = bytes.size() > SHOWN_MAX ? SHOWN_MAX - 3 : bytes.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Unsigned, or a byte such as 0xE9 could turn negative and print as FFFFFFE9 instead of E9.
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  out += '"';
  if (count < bytes.size()) out += "...";
  return out;
}

std::string counted(long long n, const std::string& one, const std::string& many) {
  // Zero takes the plural too: "0 fields".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace kesta::dbtool
