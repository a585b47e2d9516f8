#include "export/dos_glyphs.h"

#include <cstring>

namespace kesta::dbtool {

namespace {

// UTF-8 of the symbols of bytes 0x01 to 0x1F, in order.
constexpr const char* LOW_GLYPHS[31] = {
    "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022", "\u25D8", "\u25CB", "\u25D9",
    "\u2642", "\u2640", "\u266A", "\u266B", "\u263C", "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6",
    "\u00A7", "\u25AC", "\u21A8", "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2",
    "\u25BC"};
constexpr const char* HOUSE = "\u2302";   // byte 0x7F

void set(host_code_page& page, int byte, const char* utf8) {
  std::size_t length = std::strlen(utf8);
  std::memcpy(page.utf8[byte], utf8, length);
  page.length[byte] = static_cast<std::uint8_t>(length);
  page.defined[byte] = true;
}

}  // namespace

void use_dos_glyphs(host_code_page& page) {
  for (int b = 1; b <= 0x1F; ++b) set(page, b, LOW_GLYPHS[b - 1]);
  set(page, 0x7F, HOUSE);
  page.all_defined = true;
  for (bool defined : page.defined) page.all_defined = page.all_defined && defined;
  page.ascii_as_is = false;   // the low bytes are symbols now
}

}  // namespace kesta::dbtool
