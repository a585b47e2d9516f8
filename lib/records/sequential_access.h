// Walking the records of a record type in record-number order.
#pragma once

#include <cstdint>

namespace kesta {

constexpr std::int16_t SEQ_FIRST = 1;
constexpr std::int16_t SEQ_NEXT = 2;
constexpr std::int16_t SEQ_PREVIOUS = 4;
constexpr std::int16_t SEQ_LAST = 5;

// Makes the first, next, previous or last record in use (word 1 > 0) the
// current record and returns 0; returns -1 and leaves the current record as
// it was when there is none (and for any other mode).
std::int16_t seqacc(std::int16_t record_type, std::int16_t mode);

}  // namespace kesta
