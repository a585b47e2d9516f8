// The real field-index hooks: reading and checking field.idx, "the (B-tree)
// indexed fields index", when the conversion opens the database.
//
// The file is read as stored and never converted. Every count in it is
// checked before it sizes an array, and every map entry before it indexes
// the descriptor array.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dict/field_index_hooks.h"

namespace kesta {

// Header words of field.idx.
constexpr int FIDX_W0 = 0;   // 0 = no field has a B-tree index
constexpr int FIDX_W1 = 1;   // words of the descriptor array
constexpr int FIDX_W2 = 2;   // highest index of btmapp
constexpr int FIDX_W3 = 3;   // words of the third word array
constexpr int FIDX_W4 = 4;   // entries of the 32-bit array
constexpr int FIDX_W5 = 5;   // not interpreted

constexpr std::int16_t FIELD_INDEX_UNREADABLE = -4;
constexpr std::int16_t FIELD_INDEX_INVALID = -1;
constexpr int BTREE_BUFFER_COUNT = 5;

// What field_index_load keeps: the word arrays in one block (descriptors at
// word 0, btmapp at w1, the third array at w1 + w2 + 1), the 32-bit array,
// and the indexed-field counts per record type that recbtcnt makes.
struct field_index_state {
  std::FILE* stream = nullptr;
  std::vector<std::int16_t> words;
  std::vector<std::int32_t> longs;
  std::vector<std::int16_t> counts;   // NREC + 1; empty when not made
  std::int16_t buffers[BTREE_BUFFER_COUNT][3] = {};
};
extern field_index_state field_index;

// 1 when the 12-byte header was read into field_index_header, else 0 (with
// a log entry).
std::int16_t rifihdr();

// Reads `count` elements of `size` bytes into `out`: 0; -2 no memory; -4
// fewer elements read, or a count that no file can hold (with a log entry).
std::int16_t ifimlrd(std::int16_t count, std::int16_t size, std::vector<std::uint8_t>& out);

}  // namespace kesta
