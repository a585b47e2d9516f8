// The header test: from the file's header alone, what the conversion has to
// exchange.
#pragma once

#include <cstdint>

namespace kesta {

struct swab_flags {
  int bytes = 0;   // exchange the two bytes of every 16-bit word
  int words = 0;   // exchange the two halves of every 32-bit value
};

// 0 when the hash table and data area values fit together, else 1.
int header_inconsistent(std::int32_t start, std::int32_t end, std::int32_t length,
                        std::int32_t data_area);

// Reads the header of `name` and decides the flags; with `verbose` the
// values read go to standard output. A file that cannot be opened, or whose
// header fits no order, ends the program with status 1.
swab_flags header_test(const char* name, bool verbose);

}  // namespace kesta
