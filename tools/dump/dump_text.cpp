// Bytes of a file in the forms the dumps show them.
#include "dump/dump_text.h"

#include <cstdio>

#include "build/db_source.h"

namespace kesta::dbtool {

std::string hex_digits(const std::uint8_t* at, std::size_t size) {
  std::string out;
  // Two digits and the NUL that snprintf adds.
  char two[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", at[i]);
    out += two;
  }
  return out;
}

bool all_zero(const std::uint8_t* at, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (at[i] != 0) return false;
  // Also the answer for a size of 0, where no byte is looked at.
  return true;
}

std::string padded_text(const std::uint8_t* at, std::size_t width) {
  // Counted back from the end, so a field of blanks only ends at 0 and hands on no bytes.
  std::size_t end = width;
  while (end > 0 && at[end - 1] == ' ') --end;
  return text_from_bytes(std::string(reinterpret_cast<const char*>(at), end));
}

}  // namespace kesta::dbtool
