// Field lookup by record-type name and field name, through an index built
// once from the loaded dictionary.
//
// The index keeps the rule of the scan it replaces: the lowest record type
// carrying the name, and in its field range the lowest field of that record
// type whose type code is not 100. A name with no NUL within its request
// width, or an empty name, names nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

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

  // Field number for the names, or NOT_FOUND.
  int lookup(std::string_view record_name, std::string_view field_name) const;

  // Field number for one 54-byte request, or NOT_FOUND.
  int lookup_request(const unsigned char* request) const;

 private:
  struct field_key {
    int record_type;
    std::string_view name;
    bool operator==(const field_key&) const = default;
  };
  struct field_key_hash {
    std::size_t operator()(const field_key& k) const {
      return std::hash<std::string_view>{}(k.name) * 31u + static_cast<std::size_t>(k.record_type);
    }
  };
  std::unordered_map<std::string_view, int> record_types_;
  std::unordered_map<field_key, int, field_key_hash> fields_;
};

}  // namespace kesta
