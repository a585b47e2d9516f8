// Bytes of a file in the forms the dumps show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kesta::dbtool {

// Two lower-case hex digits a byte.
std::string hex_digits(const std::uint8_t* at, std::size_t size);

// Areas of zeros are left out of a dump: create writes zeros where the
// source says nothing.
bool all_zero(const std::uint8_t* at, std::size_t size);

// A blank-padded text of `width` bytes: the padding is dropped, NULs and
// inner blanks are part of the text.
std::string padded_text(const std::uint8_t* at, std::size_t width);

}  // namespace kesta::dbtool
