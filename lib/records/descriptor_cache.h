// The cache of record-type descriptors (at most 10 slots, reused in turn).
#pragma once

#include <cstdint>

#include "format/layout.h"

namespace kesta {

// The cache slot of the type: its own when it has one, else the next slot in
// turn, taken from the type that held it. The slot's bytes are left for the
// caller to fill.
std::int16_t descriptor_slot(std::int16_t record_type);

// True when the type's descriptor is in the cache.
bool descriptor_cached(std::int16_t record_type);

// The cached descriptor of the type, decoded; the type must be cached.
record_descriptor cached_descriptor(std::int16_t record_type);

// The 66 cached bytes of the type's descriptor, for a caller that changes
// them before write_descriptor; the type must be cached.
std::uint8_t* cached_descriptor_bytes(std::int16_t record_type);

// Reads the descriptor bytes of the type from the file into its slot, which
// the type must hold.
void load_descriptor(std::int16_t record_type);

// Reads the eight header values (bytes 24 to 55) and the type's descriptor
// into its cache slot.
void read_descriptor(std::int16_t record_type);

// Writes the eight header values to bytes 24 to 55 and the cached descriptor
// to its place in the file.
void write_descriptor(std::int16_t record_type);

}  // namespace kesta
