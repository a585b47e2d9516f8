// Field lookup by record-type name and field name, through an index built
// once from the loaded dictionary.
//
// The index keeps the rule of the scan it replaces: the lowest record type
// carrying the name, and in its field range the lowest field of that record
// type whose type code is not 100. A name with no NUL within its request
// width, or an empty name, names nothing.
//
// One flat table of open addressing holds every pair of names a request can
// carry, each name zero-filled to whole words: a lookup hashes and compares
// words, not bytes, and meets at most a few neighbouring entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesta {

constexpr int REQUEST_SIZE = 54;
constexpr int REQ_RECORD_NAME = 0;         // 9 bytes, NUL-terminated
constexpr int REQ_RECORD_NAME_WIDTH = 9;
constexpr int REQ_FIELD_NAME = 9;          // 45 bytes, NUL-terminated
constexpr int REQ_FIELD_NAME_WIDTH = 45;
constexpr int ANSWER_SIZE = 4;             // int16 type code, int16 declared length
constexpr int NOT_FOUND = -1;

class field_index {
 public:
  // Builds the index from dict.record_names and dict.field_names (both loaded).
  void build();

  // Field number for one 54-byte request, or NOT_FOUND.
  int lookup_request(const unsigned char* request) const;

 private:
  // The record name in one word, the field name in six (44 bytes and the NUL
  // fit 48): zero bytes after each name.
  static constexpr int KEY_WORDS = 7;
  struct key_words {
    std::uint64_t w[KEY_WORDS];
  };
  struct alignas(64) entry {
    key_words key;   // key.w[0] == 0: free (a record name is never empty)
    std::int32_t field;
  };
  void insert(const key_words& key, int field);

  std::vector<entry> table_;   // a power of two long, at most half full
};

}  // namespace kesta
