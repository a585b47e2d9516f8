/*
 * Builds a table of UTF-8 text for the 256 byte values by passing each one alone through iconv. A
 * byte that iconv rejects becomes U+FFFD and the load goes on, while one it reports as incomplete
 * ends the loop and fails the load. Use the page only when the result is true: on false, reason is
 * set and the page may be partly filled.
 */
#include "platform/host_code_page.h"
#include "platform/gconv_names.h"

#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace kesta {

namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";   // U+FFFD

}  // namespace

bool host_load_code_page(const char* name, host_code_page& page, std::string& reason) {
  if (name[0] == '\0') {
    reason = "an empty name names no code page";
    return false;
  }
  page.all_defined = true;
  iconv_t converter = iconv_open("UTF-8", name);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    int error = errno;
    // EINVAL can mean an unknown name or a listed set whose converter did not load, so
    // gconv_lists_name tells the two apart.
    if (error != EINVAL)
      reason = std::string("its converter cannot be loaded: ") + std::strerror(error);
    else if (gconv_lists_name(name))
      reason = "the C library lists this character set, but its converter cannot be loaded (out of memory, or its "
               "module is missing)";
    else
      reason = "the C library knows no character set of that name";
    return false;
  }
  bool single_byte = true;
  for (int b = 0; b < 256 && single_byte; ++b) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);   // each byte from the initial state
    char in = static_cast<char>(b), out[16];
    char* in_at = &in;
    char* out_at = out;
    std::size_t in_left = 1, out_left = sizeof out;
    std::size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    // A shift sequence, if the set has one, is flushed too.
    if (done != static_cast<std::size_t>(-1)) done = iconv(converter, nullptr, nullptr, &out_at, &out_left);
    // For CP437 byte 0x82 (é, C3 A9), out_left falls from 16 to 14, so length is 2.
    std::size_t length = sizeof out - out_left;
    if (done == static_cast<std::size_t>(-1) && errno == EINVAL) {
      single_byte = false;   // the byte begins a character of several bytes
    } else if (done == static_cast<std::size_t>(-1) || length == 0 || length > 4) {
      page.length[b] = 3;
      std::memcpy(page.utf8[b], REPLACEMENT, 3);
      page.defined[b] = false;
      page.all_defined = false;
    } else {
      page.length[b] = static_cast<std::uint8_t>(length);
      std::memcpy(page.utf8[b], out, length);
      page.defined[b] = true;
    }
  }
  iconv_close(converter);
  // One differing byte clears the flag: a set with the yen sign (C2 A5) at 0x5C has length 2
  // there.
  page.ascii_as_is = true;
  for (int b = 0; b < 0x80; ++b)
    page.ascii_as_is = page.ascii_as_is && page.length[b] == 1 && page.utf8[b][0] == static_cast<char>(b);
  if (!single_byte) reason = "it is not a single-byte code page";
  return single_byte;
}

}  // namespace kesta
