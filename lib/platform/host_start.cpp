// Standard handles made safe before anything is opened.
#include "platform/host_processes.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "platform/link_seam.h"

KESTA_LINK_SEAM(start_up, guard)

namespace kesta {
namespace {

constexpr int STANDARD_HANDLES = 3;
constexpr int NO_STANDARD_HANDLES = 1;

bool handle_closed(int handle) { return fcntl(handle, F_GETFD) == -1 && errno == EBADF; }

// Far more than unwinding and a one-line report take; address space only,
// as its pages are never touched.
constexpr std::size_t MEMORY_RESERVE = std::size_t{256} << 10;
void* memory_reserve = nullptr;

// The first failure frees the reserve and fails all the same, so that the
// room is there for what follows the failure, not for more of the work.
void give_back_reserve() {
  // The exception that carries the failure may find no room of its own.
  host_note_memory_exhausted();
  if (memory_reserve == nullptr) throw std::bad_alloc();
  std::free(memory_reserve);
  memory_reserve = nullptr;
  throw std::bad_alloc();
}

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

void host_keep_memory_reserve() {
  if (memory_reserve != nullptr) return;
  // Under a tight limit a smaller reserve still saves the report.
  for (std::size_t size = MEMORY_RESERVE; memory_reserve == nullptr && size >= 4096; size /= 4)
    memory_reserve = std::malloc(size);
  // Without any reserve the handler still marks the failure, so that an
  // end for want of the exception's own memory is reported, not an abort.
  std::set_new_handler(give_back_reserve);
  host_report_memory_exhausted_end();
}

}  // namespace kesta

// Runs before the program's own static initialisers. The linker is told to
// keep this object in every program that links the layer (see
// CMakeLists.txt), though nothing calls it by name.
extern "C" __attribute__((constructor(101))) void kesta_host_start_up() {
  kesta::host_guard_standard_handles();
  kesta::host_hold_file_size_signal();
  kesta::host_keep_memory_reserve();
}
