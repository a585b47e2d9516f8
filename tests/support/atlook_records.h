// ATLOOK's request and answer records, as a caller writes and reads them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kesta_test {

// A 54-byte request: the record-type name at byte 0, the field name at byte
// 9. The other bytes are `filler`; with `terminate`, each name is followed
// by its NUL where there is room.
inline std::string atlook_request(const std::string& record, const std::string& field,
                                  char filler = '\0', bool terminate = true) {
  std::string r(54, filler);
  r.replace(0, record.size(), record);
  if (terminate) r[record.size()] = '\0';
  r.replace(9, field.size(), field);
  if (terminate && 9 + field.size() < 54) r[9 + field.size()] = '\0';
  return r;
}

// A 4-byte answer: type code and declared length, in host order.
inline std::string atlook_answer(std::int16_t type, std::int16_t length) {
  char bytes[4];
  std::memcpy(bytes, &type, 2);
  std::memcpy(bytes + 2, &length, 2);
  return std::string(bytes, 4);
}

}  // namespace kesta_test
