// The current record of each record type, its word address, and word access
// to it.
//
// Works on the database that db_open opened, through the record-access state
// of the dictionary. Bad arguments and unreachable records end the program
// through the reporters; nothing here returns a failure.
#pragma once

#include <cstdint>

namespace kesta {

// `error` or `uerror`: both end the program.
using reporter_fn = void (*)(const char* notes, int status);

// Returns only for 1 <= record_type <= NREC; otherwise the reporter gets
// "<caller_name> (invalid record type number)" with status 0.
void check_rnum(std::int16_t record_type, const char* caller_name, reporter_fn reporter);

// `out` = the current record of the type.
void loc(std::int16_t record_type, std::int32_t& out);

// Makes `number` the current record of the type and forgets its address.
void rloc(std::int16_t record_type, std::int32_t number);

// Word address of the first word of record `number` in `out`; returns its
// volume number. The address of the current record is computed once per
// change of the current record.
std::int16_t recphys(std::int16_t record_type, std::int32_t number, std::int32_t& out);

// Reads / writes `words` words of the current record from word `offset`
// (counted from 1).
void gett(std::int16_t record_type, std::int16_t offset, void* buffer, std::int16_t words);
void put(std::int16_t record_type, std::int16_t offset, const void* buffer, std::int16_t words);

// recphys statuses besides the unallocated extent (-2): a damaged
// descriptor's volume outside the volume table, and a record whose words do
// not all have a 32-bit word address.
constexpr int RECPHYS_NO_EXTENT = -2;
constexpr int RECPHYS_BAD_VOLUME = -3;
constexpr int RECPHYS_ADDRESS_OVERFLOW = -4;

}  // namespace kesta
