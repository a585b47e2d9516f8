/*
 * Asks the system about open handles, without reading or writing them.
 */
#include "platform/host_terminal.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kesta {

bool host_is_terminal(int handle) { return isatty(handle) == 1; }

bool host_same_terminal(int first, int second) {
  struct stat a, b;
  if (!host_is_terminal(first) || !host_is_terminal(second)) return false;
  if (fstat(first, &a) != 0 || fstat(second, &b) != 0) return false;
  // st_rdev names the terminal device itself, whichever path opened it.
  return a.st_rdev == b.st_rdev;
}

}  // namespace kesta
