#include "platform/host_standard_handles.h"

#include <fcntl.h>
#include <unistd.h>

namespace kesta {

void host_guard_standard_handles() {
  for (int handle = 0; handle <= 2; ++handle) {
    if (::fcntl(handle, F_GETFD) != -1) continue;
    // The lowest free number is the closed one.
    int opened = ::open("/dev/null", handle == 0 ? O_RDONLY : O_WRONLY);
    if (opened != handle && opened >= 0) ::close(opened);
  }
}

}  // namespace kesta
