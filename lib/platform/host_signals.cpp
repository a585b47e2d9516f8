#include "platform/host_signals.h"

#include <initializer_list>

#include <signal.h>

namespace kesta {
namespace {

sigset_t held_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

int host_hold_signals() {
  sigset_t set = held_set();
  return sigprocmask(SIG_BLOCK, &set, nullptr) == 0 ? 0 : -1;
}

int host_pending_signal() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    if (sigismember(&pending, signal_number) != 1) continue;
    struct sigaction action {};
    if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    return signal_number;
  }
  return 0;
}

int host_release_signals() {
  sigset_t set = held_set();
  return sigprocmask(SIG_UNBLOCK, &set, nullptr) == 0 ? 0 : -1;
}

}  // namespace kesta
