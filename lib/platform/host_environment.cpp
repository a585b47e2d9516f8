// The environment, and random bytes from the kernel's generator.
#include "platform/host_environment.h"

#include <cerrno>
#include <cstdlib>

#include <sys/random.h>
#include <unistd.h>

#include "platform/host_clock.h"

namespace kesta {

const char* host_environment(const char* name) { return std::getenv(name); }

bool host_random_bytes(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  // getrandom may give fewer bytes than asked, so the loop moves on by got until count is 0. A
  // zero count succeeds at once.
  while (count > 0) {
    ssize_t got = ::getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint64_t host_random_number() {
  std::uint64_t value = 0;
  if (host_random_bytes(&value, sizeof value)) return value;
  // The shift puts the process id at bit 40 and up, clear of the fastest-changing bits of the
  // nanosecond count.
  return host_ticks() ^ (static_cast<std::uint64_t>(::getpid()) << 40);
}

}  // namespace kesta
