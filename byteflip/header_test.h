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

// Reads the header of `name` through its open `handle` and decides the
// flags; with `verbose` the values read go to standard output. A header that
// cannot be read, or that fits no order, ends the program with status 1.
swab_flags header_test(const char* name, int handle, bool verbose);

// True when the header reads as this machine writes one: nothing to
// exchange. Says nothing, ends nothing.
bool header_in_host_order(int handle);

}  // namespace kesta
