// The running program's folder, from the kernel's link to its executable.
#include "platform/host_names.h"

#include <climits>

#include <unistd.h>

namespace kesta {

std::string host_program_dir() {
  char path[PATH_MAX + 1];
  ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) return {};
  std::string whole(path, static_cast<std::size_t>(length));
  std::string::size_type slash = whole.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : whole.substr(0, slash);
}

}  // namespace kesta
