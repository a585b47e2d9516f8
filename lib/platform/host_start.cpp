// Standard handles made safe before anything is opened.
#include "platform/host_start.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/host_signals.h"

namespace kesta {
namespace {

constexpr int STANDARD_HANDLES = 3;
constexpr int NO_STANDARD_HANDLES = 1;

bool handle_closed(int handle) { return fcntl(handle, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

void host_guard_standard_handles() {
  for (int handle = 0; handle < STANDARD_HANDLES; ++handle) {
    if (!handle_closed(handle)) continue;
    // The lower handles are open by now, so the lowest free number is this one.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened == handle) continue;
    if (opened >= 0 && ::dup2(opened, handle) == handle) {
      ::close(opened);
      continue;
    }
    _exit(NO_STANDARD_HANDLES);
  }
}

}  // namespace kesta

// Runs before the program's own static initialisers. The linker is told to
// keep this object in every program that links the layer (see
// CMakeLists.txt), though nothing calls it by name.
extern "C" __attribute__((constructor(101))) void kesta_host_start_up() {
  kesta::host_guard_standard_handles();
  kesta::host_hold_file_size_signal();
}
