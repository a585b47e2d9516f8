/*
 * Opens and locks the file of a run, then measures it and reads its header; a failure prints its
 * reason and ends the program with status 1. A file that opens only for reading is let through
 * with write_handle at -1, until refuse_unwritable turns it away.
 */
#include "run_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/reporting.h"
#include "core/search_path.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta {

run_file open_run_file(const char* name) {
  run_file file;
  // A database is a plain file: the open of a pipe waits for a writer, and
  // a device has no end for phase I to reach.
  if (host_is_plain_file(name)) file.read_handle = open_registered(name, HOST_O_RDONLY, OPEN_BINARY);
  // A name that is no plain file was never opened, so its handle still has the initial -1 and ends
  // here too.
  if (file.read_handle == -1) {
    std::fprintf(stderr, "Cannot open %s\n", name);
    terminate(1);
  }
  file.write_handle = open_registered(name, HOST_O_WRONLY, OPEN_BINARY);

  bool writable = file.write_handle != -1;
  host_lock_result locked = host_lock(writable ? file.write_handle : file.read_handle,
                                      writable ? host_lock_kind::exclusive : host_lock_kind::shared);
  if (locked == host_lock_result::held_elsewhere) {
    std::fprintf(stderr, "Cannot open %s: another program is using it\n", name);
    terminate(1);
  }
  if (locked == host_lock_result::failed) {
    // Saved first, since fprintf may itself change errno.
    int cause = errno;
    std::fprintf(stderr, "Cannot lock %s: %s\n", name, std::strerror(cause));
    terminate(1);
  }
  return file;
}

void refuse_unwritable(const char* name, const run_file& file) {
  if (file.write_handle != -1) return;
  std::fprintf(stderr, "Cannot open %s for writing\n", name);
  terminate(1);
}

file_look look_at(const char* name, int handle) {
  file_look look;
  look.size = host_seek(handle, 0, HOST_SEEK_END);
  // Only a negative result is a failure: after a short read, the header bytes not filled keep
  // their initial zeros.
  if (look.size < 0 || host_read_at(handle, look.header, sizeof look.header, 0) < 0) {
    int cause = errno;
    std::fprintf(stderr, "Cannot read %s: %s\n", name, std::strerror(cause));
    terminate(1);
  }
  return look;
}

}  // namespace kesta
