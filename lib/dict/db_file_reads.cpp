/*
 * Both functions use dict.volume_handles[0], so open_database must have stored it first; a failed
 * seek or read ends the program through db_damaged.
 */
#include "dict/db_file_reads.h"

#include "core/reporting.h"
#include "dict/dictionary.h"
#include "platform/host_handles.h"

namespace kesta {

void db_damaged(const std::string& what) {
  std::string notes = "Data base file ";
  notes += dict.db_name;
  notes += what;
  dbherr(notes.c_str());
}

file_position db_file_length() {
  // Moves the file position to the end, which is harmless to db_read_at because it seeks before
  // reading.
  file_position length = host_seek(dict.volume_handles[0], 0, HOST_SEEK_END);
  if (length < 0) db_damaged(": its length cannot be read");
  return length;
}

void db_read_at(file_position position, void* buffer, file_position count) {
  if (count <= 0) return;
  int handle = dict.volume_handles[0];
  if (host_seek(handle, position, HOST_SEEK_SET) != position ||
      host_read(handle, buffer, static_cast<unsigned>(count)) != count)
    db_damaged(": read of " + std::to_string(count) + " bytes at byte " +
               std::to_string(position) + " failed");
}

}  // namespace kesta
