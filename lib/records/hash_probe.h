// One slot at a time from the hash table, read ahead 50 slots per host read.
#pragma once

#include <cstdint>

#include "format/layout.h"

namespace kesta {

// hcheck for addresses that may lie outside 32 bits on a damaged header.
void hcheck_wide(std::int64_t address);

// The slot at `address` (the first of a search, which starts a new
// read-ahead) and, by probe_next, the slot after the one before it; a search
// that reaches HTLEND goes on at HTLSTRT.
hash_slot probe_first(std::int64_t address);
hash_slot probe_next();

// Slots between HTLSTRT and HTLEND.
std::int64_t hash_table_slots();

}  // namespace kesta
