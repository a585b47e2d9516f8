// What the hash table must be searched for when SQL asks for the records
// whose key column equals a value: the stored bytes that read as that value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_code_page.h"

namespace kesta::dbtool {

// A value from SQL, as its engine holds it.
struct sql_operand {
  enum kind_t { null, integer, real, text, blob } kind = null;
  std::int64_t integer_value = 0;
  double real_value = 0;
  std::string bytes;   // text as UTF-8, or the blob
};

// UTF-8 back to the bytes of a single-byte code page.
class code_page_encoder {
 public:
  explicit code_page_encoder(const host_code_page& page);
  // False when a character has no byte, or more than one (U+FFFD).
  bool encode(const std::string& utf8, std::string& bytes) const;

 private:
  struct entry {
    std::array<char, 4> utf8{};
    std::uint8_t length = 0;
    std::uint8_t byte = 0;
  };
  std::vector<entry> sorted_;   // by UTF-8, ambiguous characters left out
};

// The stored forms, each `size` bytes, of a key field of `type_code` whose
// column reads as `value`, or SQL's own conversions of it (a number for a
// text column, digits for a number column): a column compared with a value
// of another kind may match through them. Texts are padded with blanks, as
// the system writes them, or with NULs. Empty when no stored key reads so;
// nullopt when the forms cannot be told (the search must then scan).
std::optional<std::vector<std::string>> key_forms(int type_code, int size, const sql_operand& value,
                                                  const code_page_encoder& encoder);

}  // namespace kesta::dbtool
