#include <cstdint>

#include "core/search_path.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "platform/host_files.h"

namespace kesta {

namespace {

// upasswd record: field number in decimal at byte 0, password columns after.
constexpr int PWD_RECORD_SIZE = 51;
constexpr int PWD_FIELD = 0;
constexpr int PWD_FIELD_WIDTH = 5;
constexpr int PWD_FIRST_PASSWORD = 5;

// Decimal number of the field column: leading blanks skipped, digits until
// the first other character. The column ends the number too, so a password
// that starts with a digit cannot change which field it protects.
long record_field_number(const unsigned char* record) {
  int at = PWD_FIELD;
  const int end = PWD_FIELD + PWD_FIELD_WIDTH;
  while (at < end && record[at] == ' ') ++at;
  long number = 0;
  for (; at < end && record[at] >= '0' && record[at] <= '9'; ++at) number = number * 10 + (record[at] - '0');
  return number;
}

}  // namespace

void read_passwords() {
  int handle = path_open("$DBPATH:", "upasswd", HOST_O_RDWR, OPEN_BINARY);
  if (handle == -1) return;
  unsigned char record[PWD_RECORD_SIZE];
  // Ordinals are int16: records past 32767 cannot be named and are not read.
  for (long ordinal = 1; ordinal <= INT16_MAX; ++ordinal) {
    if (host_read(handle, record, PWD_RECORD_SIZE) != PWD_RECORD_SIZE) break;
    long field = record_field_number(record);
    if (record[PWD_FIRST_PASSWORD] != ' ' && field >= 0 && field <= dict.NFLD)
      dict.read_protect[static_cast<std::size_t>(field)] = static_cast<std::int16_t>(ordinal);
  }
  close_handle(handle);
}

}  // namespace kesta
