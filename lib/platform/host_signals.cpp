#include "platform/host_signals.h"

#include <initializer_list>

#include <signal.h>

namespace kesta {
namespace {

volatile sig_atomic_t caught_signal = 0;

void note_signal(int signal_number) {
  if (caught_signal == 0) caught_signal = signal_number;
}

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

int host_catch_stop_signals() {
  struct sigaction action{};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
    if (sigaction(signal_number, &action, nullptr) != 0) return -1;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  return sigprocmask(SIG_BLOCK, &set, nullptr) == 0 ? 0 : -1;
}

int host_caught_signal() { return caught_signal; }

}  // namespace kesta
