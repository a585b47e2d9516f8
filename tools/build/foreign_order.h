// Files as a machine of another byte or word order writes them: the exact
// opposite of what the conversion program undoes.
//
// Every number is written in that order; text, single bytes and the bytes
// this system does not interpret stay as they are. A foreign machine thus
// leaves, after a conversion, the regions that the conversion does not touch
// in the form the conversion describes for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kesta::dbtool {

enum class byte_order {
  native,   // 16-bit values low byte first, 32-bit values low half first
  bytes,    // 16-bit values high byte first (so also each half of a 32-bit value)
  words,    // 32-bit values high half first
  both,     // both of these
};

// "native", "bytes", "words" or "both".
std::optional<byte_order> byte_order_from(const std::string& name);

// A database image that the builder has laid out (records included), with
// every number rewritten in `order`.
void database_to_order(std::vector<std::uint8_t>& image, byte_order order);

// A field.idx image (12-byte header, word arrays, 32-bit array) in `order`.
void field_idx_to_order(std::vector<std::uint8_t>& bytes, byte_order order);

}  // namespace kesta::dbtool
