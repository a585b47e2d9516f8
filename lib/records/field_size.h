// Storage size of a field of the open database.
#pragma once

#include <cstdint>

namespace kesta {

// Bytes a field's value takes, by its type code: 1, 3, 7 give 2; 2, 4 give 4;
// 6, 8 give 8; 5, 100 and any other code its declared length. A field number
// outside 1..NFLD gives 0.
std::int16_t field_size(std::int16_t field);

}  // namespace kesta
