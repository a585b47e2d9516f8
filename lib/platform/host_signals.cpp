/*
 * Blocks, catches and releases the signals that could end a program half-way. Holding goes through
 * one function that blocks a set and records which signals were newly blocked; the release takes
 * its signals off that record, and a child's mask is the current one less the record. Catching
 * installs a handler that leaves a number for the program to poll.
 */
#include "platform/host_processes.h"

#include <initializer_list>

#include "platform/signal_mask.h"

namespace kesta {
namespace {

volatile sig_atomic_t caught_signal = 0;

// Runs as a signal handler, so it touches only a sig_atomic_t. The first number stays: SIGTERM
// followed by SIGINT leaves SIGTERM.
void note_signal(int signal_number) {
  if (caught_signal == 0) caught_signal = signal_number;
}

// The signals this layer blocked that were not blocked when the program
// got them: those, and only those, a child gets back.
sigset_t& held_by_us() {
  static sigset_t set = [] {
    sigset_t empty;
    sigemptyset(&empty);
    return empty;
  }();
  return set;
}

int hold(const sigset_t& set) {
  sigset_t before;
  if (sigprocmask(SIG_BLOCK, &set, &before) != 0) return -1;
  // A signal that was blocked before is not recorded, so one inherited as blocked stays blocked in
  // a child, and a repeated hold adds nothing.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    if (sigismember(&set, signal_number) == 1 && sigismember(&before, signal_number) != 1)
      sigaddset(&held_by_us(), signal_number);
  return 0;
}

sigset_t held_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

int host_hold_signals() { return hold(held_set()); }

int host_pending_signal() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    if (sigismember(&pending, signal_number) != 1) continue;
    struct sigaction action {};
    // An ignored signal can be pending while blocked, but letting it through ends nothing.
    if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    return signal_number;
  }
  return 0;
}

int host_release_signals() {
  sigset_t set = held_set();
  // Still blocked and still on record, so a child gets it unblocked.
  sigdelset(&set, SIGXFSZ);
  if (sigprocmask(SIG_UNBLOCK, &set, nullptr) != 0) return -1;
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigdelset(&held_by_us(), signal_number);
  return 0;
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
  return hold(set);
}

int host_caught_signal() { return caught_signal; }

int host_hold_file_size_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGXFSZ);
  return hold(set);
}

sigset_t child_signal_mask() {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    if (sigismember(&held_by_us(), signal_number) == 1) sigdelset(&mask, signal_number);
  return mask;
}

}  // namespace kesta
