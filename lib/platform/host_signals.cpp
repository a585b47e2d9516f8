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

}  // namespace kesta
