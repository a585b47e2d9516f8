// The single-key read. The terminal is raw only while a key is read, so that
// children and a program that dies never find it changed.
#include "platform/host_terminal.h"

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
  struct termios raw;           // the mode of this read
  std::deque<int> values;       // second values of extended keys
  std::deque<unsigned char> bytes;  // read ahead, not yet keys
};

keyboard_state keyboard;

// Set by the handlers of a job-control stop and continue. While a read is
// in progress, a continued program must have the read's mode again (the
// shell that took the terminal put its own back), and the caller must paint
// the screen again: the shell wrote over it.
volatile sig_atomic_t in_read = 0;
volatile sig_atomic_t resumed = 0;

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

// Only the foreground job may set the terminal's mode; one continued in the
// background gets the terminal back, and this handler again, when it is
// brought to the foreground.
bool in_foreground() { return tcgetpgrp(KEYBOARD) == getpgrp(); }

void on_continue(int) {
  int saved = errno;
  resumed = 1;
  if (in_read && in_foreground()) tcsetattr(KEYBOARD, TCSANOW, &keyboard.raw);
  errno = saved;
}

// A window that changed its size has lost what was painted in it: the read
// says so as after a continue, and the caller paints the screen again.
void on_resize(int) { resumed = 1; }

// A stop asked for during a read (the suspend key does not reach here: the
// read's mode has no signal keys): the terminal goes back to the mode the
// shell expects, then the program stops as it would have.
void on_stop(int number) {
  int saved = errno;
  if (in_foreground()) tcsetattr(KEYBOARD, TCSANOW, &keyboard.before_read);
  struct sigaction stop{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine{};
  sigaction(number, &stop, &mine);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  // Continued (or never stopped: the kernel drops the stop of a process
  // group that no shell watches over): the read's mode again.
  sigaction(number, &mine, nullptr);
  if (in_foreground()) tcsetattr(KEYBOARD, TCSANOW, &keyboard.raw);
  errno = saved;
}

// SIGCONT is caught for the whole run (a stop can come between reads, and the
// next read must then say so); inside a read it interrupts the wait, outside
// one it lets every other call go on. SIGTSTP is caught only during a read,
// and only when the program has not been told to ignore it. SIGWINCH, a new
// window size, is taken the same way as SIGCONT.
void set_continue_handler(bool interrupting) {
  struct sigaction action{};
  action.sa_handler = on_continue;
  sigemptyset(&action.sa_mask);
  action.sa_flags = interrupting ? 0 : SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = on_resize;
  sigaction(SIGWINCH, &action, nullptr);
}

struct sigaction previous_stop;
bool stop_installed = false;

void catch_stop(bool on) {
  if (on) {
    struct sigaction current{};
    if (sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action{};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    stop_installed = sigaction(SIGTSTP, &action, &previous_stop) == 0;
  } else if (stop_installed) {
    sigaction(SIGTSTP, &previous_stop, nullptr);
    stop_installed = false;
  }
}

void restore_at_exit() { host_restore_terminal(); }

// next_byte's value when a stop and continue interrupted the wait.
constexpr int BYTE_RESUMED = -2;

// Waits until the keyboard has a byte; false when a continue came first (or
// had come since the last read). SIGCONT is let through only inside the
// wait, so that one arriving just before it is not missed.
bool wait_for_input() {
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGCONT);
  sigaddset(&held, SIGWINCH);
  sigprocmask(SIG_BLOCK, &held, &before);
  bool ready = false;
  for (;;) {
    if (resumed) break;
    struct pollfd wanted{KEYBOARD, POLLIN, 0};
    int found = ppoll(&wanted, 1, nullptr, &before);
    if (found > 0 || (found < 0 && errno != EINTR)) {
      ready = true;  // a failure shows in the read after it
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return ready;
}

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
  } else if (in_read && !wait_for_input()) {
    return BYTE_RESUMED;
  }
  for (;;) {
    unsigned char byte;
    ssize_t got = host_calls.read(KEYBOARD, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) {
      if (resumed) return BYTE_RESUMED;
      continue;
    }
    return -1;
  }
}

void push_back(const unsigned char* bytes, std::size_t count) {
  for (std::size_t at = count; at > 0; --at) keyboard.bytes.push_front(bytes[at - 1]);
}

// PC scan codes of the letter keys, A to Z, and of the digit row with Alt,
// 1 to 9 and 0.
constexpr unsigned char LETTER_SCANS[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr int ALT_DIGIT_ONE = 120;

// A terminal sends Alt (Meta) and a key as ESC and that key's byte. The PC
// gave such keys as 0 and a scan code; keys it had none for give 0.
int alt_scan(unsigned char key) {
  if (key >= 'a' && key <= 'z') return LETTER_SCANS[key - 'a'];
  if (key >= 'A' && key <= 'Z') return LETTER_SCANS[key - 'A'];
  if (key >= '1' && key <= '9') return ALT_DIGIT_ONE + (key - '1');
  if (key == '0') return ALT_DIGIT_ONE + 9;
  return 0;
}

// Bytes that follow the lead byte of a UTF-8 character.
int continuation_count(int lead) {
  if (lead >= 0xC0 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF7) return 3;
  return 0;
}

// The rest of a UTF-8 character is taken with its lead byte: a character is
// one key. Bytes that cannot continue it are keys of their own.
void take_continuation(int lead) {
  for (int left = continuation_count(lead); left > 0; --left) {
    int more = next_byte(SEQUENCE_WAIT_MS);
    if (more < 0) return;
    if ((more & 0xC0) != 0x80) {
      unsigned char back = static_cast<unsigned char>(more);
      push_back(&back, 1);
      return;
    }
  }
}

// A key from the raw terminal: ESC sequences become 0 and a queued scan code.
int read_terminal_key(unsigned char erase) {
  for (;;) {
    int first = next_byte(-1);
    if (first == BYTE_RESUMED) return HOST_KEY_RESUMED;
    if (first < 0) return HOST_KEY_END;
    if (first != ESC) {
      if (erase != _POSIX_VDISABLE && first == erase) return BACKSPACE;
      if (first >= 0x80) take_continuation(first);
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
        // ESC and a printable key at once: Alt and that key, not a lone ESC.
        if (length == 2 && sequence[1] >= 0x20 && sequence[1] < 0x7F) {
          int scan = alt_scan(sequence[1]);
          if (scan == 0) break;
          keyboard.values.push_back(scan);
          return 0;
        }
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
  keyboard.raw = raw;
  install_signal_guards();
  set_continue_handler(true);
  catch_stop(true);
  in_read = 1;
  tcsetattr(KEYBOARD, TCSANOW, &raw);
  return true;
}

void leave_key_mode() {
  in_read = 0;
  tcsetattr(KEYBOARD, TCSANOW, &keyboard.before_read);
  catch_stop(false);
  set_continue_handler(false);
  remove_signal_guards();
}

// A stop and continue since the last read was reported: true once.
bool take_resumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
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
  int key = take_resumed() ? HOST_KEY_RESUMED : read_terminal_key(mode.c_cc[VERASE]);
  if (key == HOST_KEY_RESUMED) resumed = 0;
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
  if (take_resumed()) {
    leave_key_mode();
    return HOST_KEY_RESUMED;
  }
  int first = -1;
  bool interrupt_key = false;
  for (int at = 0;; ++at) {
    int byte = next_byte(-1);
    if (byte == BYTE_RESUMED) {
      resumed = 0;
      leave_key_mode();
      return HOST_KEY_RESUMED;
    }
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
