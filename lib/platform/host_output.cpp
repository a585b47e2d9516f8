// The end of a program's standard output.
#include "platform/host_handles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <errno.h>   // program_invocation_short_name

namespace kesta {
namespace {

bool failure_said = false;

}  // namespace

void host_output_failure_said() { failure_said = true; }

int host_finish_output(int status) {
  errno = 0;
  bool failed = std::fflush(stdout) != 0;
  int error = errno;
  if (!failed && !std::ferror(stdout)) return status;
  if (failure_said) return status == 0 ? 1 : status;
  // A failure seen by an earlier write and not again by the flush has
  // left no reason behind.
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program_invocation_short_name,
               failed && error != 0 ? std::strerror(error) : "a write failed");
  std::clearerr(stdout);
  return status == 0 ? 1 : status;
}

}  // namespace kesta
