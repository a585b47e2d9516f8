#include <cstdint>
#include <string>

#include "core/reporting.h"
#include "core/search_path.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "format/upasswd_record.h"
#include "platform/host_handles.h"

namespace kesta {

void read_passwords() {
  // Read only: nothing here writes the file, and a password file made
  // read-only to keep it from change must still protect its fields.
  int handle = path_open("$DBPATH:", "upasswd", HOST_O_RDONLY, OPEN_BINARY);
  if (handle == -1) {
    // What protects the fields is there but refused: nothing is shown.
    std::string refused = path_refusal(errno);
    if (!refused.empty()) dbherr(("The password file cannot be read: " + refused).c_str());
    return;
  }
  std::uint8_t record[UPASSWD_RECORD];
  // Ordinals are int16: records past 32767 cannot be named and are not read.
  for (long ordinal = 1; ordinal <= INT16_MAX; ++ordinal) {
    if (host_read(handle, record, UPASSWD_RECORD) != UPASSWD_RECORD) break;
    long field = upasswd_field(record);
    if (upasswd_sets_password(record) && field >= 0 && field <= dict.NFLD)
      dict.read_protect[static_cast<std::size_t>(field)] = static_cast<std::int16_t>(ordinal);
  }
  close_handle(handle);
}

}  // namespace kesta
