// The single-key read. The terminal is raw only while a key is read, so that
// children and a program that dies never find it changed.
#include "platform/host_keyboard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/key_decoder.h"

namespace kesta {
namespace {

constexpr int KEYBOARD = 0;
constexpr unsigned char ESC = 27;
constexpr int BACKSPACE = 8;
// How long the rest of an escape sequence may take to arrive; after a lone
// ESC nothing comes.
constexpr int SEQUENCE_WAIT_MS = 60;

struct keyboard_state {
  bool have_initial = false;
  struct termios initial;       // the mode before the first read
  struct termios before_read;   // the mode put back after this read
  std::deque<int> values;       // second values of extended keys
  std::deque<unsigned char> bytes;  // read ahead, not yet keys
};

keyboard_state keyboard;

// Signals that end the program while the terminal is raw.
constexpr int FATAL_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGSEGV, SIGBUS,
                                 SIGFPE, SIGILL, SIGABRT};
constexpr int FATAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];
struct sigaction previous_actions[FATAL_COUNT];
bool installed[FATAL_COUNT];

// Puts the mode back and lets the signal do what it did before.
void on_fatal_signal(int number) {
  tcsetattr(KEYBOARD, TCSANOW, &keyboard.before_read);
  for (int at = 0; at < FATAL_COUNT; ++at) {
    if (FATAL_SIGNALS[at] == number && installed[at]) {
      sigaction(number, &previous_actions[at], nullptr);
      installed[at] = false;
    }
  }
  raise(number);
}

void install_signal_guards() {
  struct sigaction guard{};
  guard.sa_handler = on_fatal_signal;
  sigemptyset(&guard.sa_mask);
  for (int at = 0; at < FATAL_COUNT; ++at) {
    installed[at] = false;
    struct sigaction current{};
    if (sigaction(FATAL_SIGNALS[at], nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;  // an ignored signal stays ignored
    if (sigaction(FATAL_SIGNALS[at], &guard, &previous_actions[at]) == 0) installed[at] = true;
  }
}

void remove_signal_guards() {
  for (int at = 0; at < FATAL_COUNT; ++at) {
    if (installed[at]) sigaction(FATAL_SIGNALS[at], &previous_actions[at], nullptr);
    installed[at] = false;
  }
}

void restore_at_exit() { host_restore_terminal(); }

// One byte from the keyboard: what was read ahead first, then the terminal.
// With `wait_ms` >= 0, gives up (-1) when nothing arrives in that time.
int next_byte(int wait_ms) {
  if (!keyboard.bytes.empty()) {
    int byte = keyboard.bytes.front();
    keyboard.bytes.pop_front();
    return byte;
  }
  if (wait_ms >= 0) {
    struct pollfd ready{KEYBOARD, POLLIN, 0};
    int found;
    do {
      found = poll(&ready, 1, wait_ms);
    } while (found < 0 && errno == EINTR);
    if (found <= 0) return -1;
  }
  for (;;) {
    unsigned char byte;
    ssize_t got = host_calls.read(KEYBOARD, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

void push_back(const unsigned char* bytes, std::size_t count) {
  for (std::size_t at = count; at > 0; --at) keyboard.bytes.push_front(bytes[at - 1]);
}

// A key from the raw terminal: ESC sequences become 0 and a queued scan code.
int read_terminal_key(unsigned char erase) {
  for (;;) {
    int first = next_byte(-1);
    if (first < 0) return HOST_KEY_END;
    if (first != ESC) {
      if (erase != _POSIX_VDISABLE && first == erase) return BACKSPACE;
      return first;
    }
    unsigned char sequence[KEY_SEQUENCE_MAX];
    std::size_t length = 1;
    sequence[0] = ESC;
    for (;;) {
      key_decode_result result = decode_key_sequence(sequence, length);
      if (result.status == key_decode_status::complete) {
        push_back(sequence + result.length, length - result.length);
        if (result.scan == 0) break;  // a key we do not know: read the next one
        keyboard.values.push_back(result.scan);
        return 0;
      }
      if (result.status == key_decode_status::not_sequence) {
        push_back(sequence + 1, length - 1);
        return ESC;
      }
      int more = length < KEY_SEQUENCE_MAX ? next_byte(SEQUENCE_WAIT_MS) : -1;
      if (more < 0) {
        push_back(sequence + 1, length - 1);
        return ESC;
      }
      sequence[length++] = static_cast<unsigned char>(more);
    }
  }
}

bool interrupt_ignored() {
  struct sigaction current{};
  return sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Puts the keyboard in single-key mode for one read; false when it is no
// terminal. `mode` gets the mode to put back.
bool enter_key_mode(struct termios* mode) {
  if (!isatty(KEYBOARD) || tcgetattr(KEYBOARD, mode) != 0) return false;
  if (!keyboard.have_initial) {
    keyboard.initial = *mode;
    keyboard.have_initial = true;
    std::atexit(restore_at_exit);
  }
  keyboard.before_read = *mode;
  struct termios raw = *mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  install_signal_guards();
  tcsetattr(KEYBOARD, TCSANOW, &raw);
  return true;
}

void leave_key_mode() {
  tcsetattr(KEYBOARD, TCSANOW, &keyboard.before_read);
  remove_signal_guards();
}

}  // namespace

int host_read_key() {
  if (!keyboard.values.empty()) {
    int value = keyboard.values.front();
    keyboard.values.pop_front();
    return value;
  }
  struct termios mode;
  if (!enter_key_mode(&mode)) {
    int byte = next_byte(-1);
    return byte < 0 ? HOST_KEY_END : byte;
  }
  int key = read_terminal_key(mode.c_cc[VERASE]);
  leave_key_mode();
  // The interrupt key is a key while it is ignored, else it interrupts.
  bool interrupt_key = (mode.c_lflag & ISIG) != 0 && mode.c_cc[VINTR] != _POSIX_VDISABLE &&
                       key == mode.c_cc[VINTR];
  if (interrupt_key && !interrupt_ignored()) raise(SIGINT);
  return key;
}

int host_read_line_byte() {
  struct termios mode;
  if (!enter_key_mode(&mode)) return next_byte(-1);
  // Keys already split into 0 and a scan code belong to this line too.
  keyboard.values.clear();
  int first = -1;
  bool interrupt_key = false;
  for (int at = 0;; ++at) {
    int byte = next_byte(-1);
    if (byte < 0) break;
    if (at == 0) first = byte;
    if (byte == '\r' || byte == '\n') break;
    // As in a line read, the interrupt key interrupts unless it is ignored.
    if ((mode.c_lflag & ISIG) != 0 && mode.c_cc[VINTR] != _POSIX_VDISABLE &&
        byte == mode.c_cc[VINTR] && !interrupt_ignored()) {
      interrupt_key = true;
      break;
    }
  }
  leave_key_mode();
  if (interrupt_key) raise(SIGINT);
  return first;
}

void host_restore_terminal() {
  if (keyboard.have_initial) tcsetattr(KEYBOARD, TCSANOW, &keyboard.initial);
}

void host_ignore_interrupt(bool ignore) { std::signal(SIGINT, ignore ? SIG_IGN : SIG_DFL); }

}  // namespace kesta
