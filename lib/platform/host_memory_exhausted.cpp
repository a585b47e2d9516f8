// Missing memory reported, not an abort, when the exception cannot be made.
#include "platform/host_processes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <unistd.h>

namespace kesta {
namespace {

constexpr int STANDARD_ERROR = 2;
constexpr int DEFAULT_STATUS = 1;

// These start as constants, set before any constructor runs, so a report stored by an early static
// object is not overwritten later.
const char* report_line = nullptr;
int report_status = DEFAULT_STATUS;
bool memory_exhausted = false;
std::terminate_handler run_time_end = nullptr;

// Raw writes only: nothing here may allocate.
void say(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t put = ::write(STANDARD_ERROR, text, left);
    // A signal before any byte went out is no failure; a short write goes on from where it
    // stopped.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
}

[[noreturn]] void end_of_run() {
  // With an exception in hand the end has another cause, even after memory was noted as exhausted,
  // and goes to the earlier handler.
  if (memory_exhausted && !std::current_exception()) {
    if (report_line != nullptr) {
      say(report_line);
    } else {
      say(program_invocation_short_name);
      say(": not enough memory");
    }
    say("\n");
    // Skips exit handlers and static destructors, which might allocate again.
    _exit(report_status);
  }
  if (run_time_end != nullptr) run_time_end();
  std::abort();
}

}  // namespace

void host_set_memory_exhausted_report(const char* line, int status) {
  report_line = line;
  report_status = status;
}

void host_note_memory_exhausted() { memory_exhausted = true; }

void host_report_memory_exhausted_end() {
  // A second call must not install again: it would save end_of_run as its own predecessor, which
  // would then call itself without end.
  if (run_time_end == nullptr) run_time_end = std::set_terminate(end_of_run);
}

}  // namespace kesta
