// The characters of a single-byte code page, through the C library's
// character-set converter: what a byte of an old file's text means.
#pragma once

#include <cstdint>
#include <string>

namespace kesta {

// Byte b of the code page as UTF-8: utf8[b], length[b] bytes (1 to 4).
// A byte the code page leaves undefined is U+FFFD, and defined[b] false.
struct host_code_page {
  std::uint8_t length[256];
  char utf8[256][4];
  bool defined[256];
  bool all_defined;   // no byte is U+FFFD for want of a character
  bool ascii_as_is;   // every byte below 0x80 is the ASCII character of its value
};

// Fills `page` for the code page the converter knows as `name` ("CP437",
// "cp850", "latin1", ...). False, with the reason, when the name is unknown
// or names no single-byte code page (one whose bytes are not each a
// character), or is empty (which the converter would take for the locale's).
bool host_load_code_page(const char* name, host_code_page& page, std::string& reason);

}  // namespace kesta
