/*
 * Answers questions about terminal handles by asking the kernel on each call, with no state kept.
 */
#include "platform/host_terminal.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta {

bool host_is_terminal(int handle) { return isatty(handle) == 1; }

bool host_same_terminal(int first, int second) {
  struct stat a, b;
  if (!host_is_terminal(first) || !host_is_terminal(second)) return false;
  if (fstat(first, &a) != 0 || fstat(second, &b) != 0) return false;
  return a.st_rdev == b.st_rdev;
}

bool host_window_size(int handle, int* columns, int* rows) {
  struct winsize size{};
  // The call can succeed with a size of zero; on false, columns and rows keep the caller's values.
  if (ioctl(handle, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

}  // namespace kesta
