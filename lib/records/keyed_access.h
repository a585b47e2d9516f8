// Finding a record by its key through the hash table, and reading one field
// of the current record.
//
// Both open "file.db" when no database is open yet, so they work on whatever
// database the program opened first.
#pragma once

#include <cstdint>

namespace kesta {

constexpr int KEY_MAX = 256;           // bytes of the key scratch buffer
constexpr int READ_AHEAD_SLOTS = 50;   // hash slots read at a time

// 0 found; 1 found, and the record's status word has its top bit set;
// -1 the record type has no key field; -2 not found (the current record is
// then 0). `key` holds key_length(record_type) bytes.
std::int16_t access(std::int16_t record_type, const void* key);

// Reads the field of the current record of its type into `buffer` (at least
// field_size bytes) and returns 0. A read-protected field, or a record type
// whose current record is the marker -1, gives the empty value instead and
// returns minus the field's read_protect entry.
std::int16_t gfield(std::int16_t field, void* buffer);

// Returns only when HTLSTRT <= address <= HTLEND.
void hcheck(std::int32_t address);

// Word address of the slot where the search for `key` starts.
std::int32_t key_hash(std::int16_t record_type, const void* key);

// Storage size of the key field of the type; 0 when it has none.
std::int16_t key_length(std::int16_t record_type);

}  // namespace kesta
