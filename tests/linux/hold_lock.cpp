// hold_lock FILE shared|exclusive: takes the lock on FILE, says "locked" on
// standard output and keeps it until its standard input ends: another
// program of the system holding the file, for the tests.
#include <cstdio>
#include <cstring>

#include "platform/host_durable_files.h"
#include "platform/host_handles.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
  int handle = kesta::host_open_native(argv[1], (exclusive ? kesta::HOST_O_RDWR : kesta::HOST_O_RDONLY) | kesta::HOST_O_BINARY, 0);
  if (handle < 0) return 1;
  if (kesta::host_lock(handle, exclusive ? kesta::host_lock_kind::exclusive : kesta::host_lock_kind::shared) !=
      kesta::host_lock_result::taken)
    return 1;
  std::puts("locked");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
