// What a ZET source says, statement by statement, with where it says it:
// the reader fills it, the checks turn it into a db_source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zet_lang/zet_source.h"

namespace kesta::dbtool {

constexpr long HASH_SLOTS_MAX = 1000000;   // the most slots `hash` takes

struct zet_pos {
  int line = 0;
  int column = 0;
  int length = 0;   // bytes of the word there, for the ~ under it; 0 = a point
};

template <typename T>
struct zet_given {   // a value and where the source gives it
  T value{};
  zet_pos at;
};

struct zet_field {
  zet_pos at;                           // the word "field"
  std::size_t record = 0;               // index in zet_schema::records
  zet_given<std::string> name;
  bool typed = false;                   // type code and length are known
  zet_pos type_at;                      // the type word (and code number)
  std::int16_t type_code = 0;
  std::int16_t length = 0;
  std::string string;
  std::optional<zet_given<long>> offset;
  std::optional<zet_given<long>> number;
  bool broken = false;                  // its line has an error: its number may be lost
  bool lost = false;                    // a misspelt field line: only its name is guessed, for
                                        // the key, password and index that name it
};

struct zet_password {
  zet_pos at;
  std::size_t record = 0;               // index in zet_schema::records
  zet_given<std::string> field;         // a field of the record type
  std::string password, second;
};

struct zet_index {                      // a field listed in field.idx
  zet_pos at;
  std::size_t record = 0;               // index in zet_schema::records
  zet_given<std::string> field;         // a field of the record type
};

struct zet_record {
  zet_pos at;                           // the word "record"
  zet_given<std::string> name;
  std::string text;
  std::optional<zet_given<std::string>> key;
  std::optional<zet_given<long>> length, per_extent, extents;
  zet_pos key_at, length_at, per_extent_at, extents_at;   // their statements
  bool faulty = false;                  // an error was found in its block
};

struct zet_link {
  zet_pos at;
  zet_given<std::string> type_a, type_b;
  std::optional<zet_given<long>> offset_a, offset_b;
};

// Items in source order, for checks that count as the source grows.
struct zet_item {
  enum kind_t { record, field, link } kind;
  std::size_t index;
};

struct zet_schema {
  std::optional<zet_given<long>> hash_slots;
  std::vector<zet_record> records;
  std::vector<zet_field> fields;        // in source order
  std::vector<zet_link> links;
  std::vector<zet_password> passwords;  // in source order: the order of upasswd
  std::vector<zet_index> indexes;       // in source order: the order of field.idx
  std::vector<zet_item> order;
  // Names of the record types whose record line was a misspelt word: the
  // links that name them are not reported again.
  std::vector<std::string> lost_records;
};

// Errors and warnings in the order found; read_zet sorts them by position.
class zet_errors {
 public:
  // The error's number, for the notes that go with it.
  std::size_t add(zet_pos at, std::string message) {
    list_.push_back({at.line, at.column, std::move(message), at.length, {}});
    return list_.size() - 1;
  }
  void note(std::size_t error, zet_pos at, std::string message) {
    list_[error].notes.push_back({at.line, at.column, std::move(message), at.length, {}});
  }
  void warn(zet_pos at, std::string message) {
    warnings_.push_back({at.line, at.column, std::move(message), at.length, {}});
  }
  std::size_t count() const { return list_.size(); }
  std::vector<zet_error> take() { return std::move(list_); }
  std::vector<zet_error> take_warnings() { return std::move(warnings_); }

 private:
  std::vector<zet_error> list_;
  std::vector<zet_error> warnings_;
};

// Statements to the schema; syntax errors, names and ranges. The checks of
// the schema as a whole are in zet_checks.cpp, behind read_zet.
zet_schema parse_zet(const std::string& text, zet_errors& errors);

}  // namespace kesta::dbtool
