// Field-index hooks that db_open runs after the first load of a user database.
//
// Each program links exactly one implementation: kesta_field_index_default
// (nothing to do) or the real one of the conversion program. The library
// that implements the hooks also defines the 12-byte header copy.
#pragma once

#include <cstdint>

namespace kesta {

constexpr int FIELD_INDEX_HEADER_SIZE = 12;
constexpr std::int16_t FIELD_INDEX_NO_MEMORY = -2;

// Copy of the 12-byte header of field.idx (six int16), cleared by db_open.
extern std::int16_t field_index_header[FIELD_INDEX_HEADER_SIZE / 2];

// 0 loaded or no index; -2 no memory; other nonzero: unreadable.
std::int16_t field_index_load();

// `count` is NREC + 1. 0 valid or no index; -2 no memory; other nonzero: invalid.
std::int16_t recbtcnt(std::int16_t count);

void btree_buffers_init();

}  // namespace kesta
