// The single-key read on a real pseudo-terminal, and on plain input.
#include "platform/host_terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct key_result {
  int value;
  int restored;  // 1 when the terminal was back in its mode after the read
};

constexpr tcflag_t COOKED = ICANON | ECHO;

// A child on the slave side of a pseudo-terminal in ordinary line mode (erase
// DEL, interrupt Ctrl-C), running `body`; the test talks to it through the
// master and reads what it reports from a pipe.
class TerminalChild {
 public:
  explicit TerminalChild(const std::function<void(int report)>& body) {
    struct termios mode{};
    cfmakeraw(&mode);
    mode.c_iflag = ICRNL | IXON;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    mode.c_cflag = CS8 | CREAD;
    mode.c_cc[VERASE] = 127;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VMIN] = 1;
    if (openpty(&master_, &slave_, nullptr, &mode, nullptr) != 0) return;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(pipe_ends[0]);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      if (slave_ > 1) close(slave_);
      body(pipe_ends[1]);
      std::exit(0);
    }
    close(pipe_ends[1]);
    report_ = pipe_ends[0];
  }

  ~TerminalChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, report_})
      if (fd >= 0) close(fd);
  }

  bool started() const { return pid_ > 0; }

  // Waits until the child has the terminal raw, that is, sits in a read.
  bool wait_for_read() const {
    for (int tries = 0; tries < 20000; ++tries) {
      struct termios mode;
      if (tcgetattr(slave_, &mode) == 0 && (mode.c_lflag & ICANON) == 0) return true;
      usleep(500);
    }
    return false;
  }

  void type(const std::string& bytes) const {
    ASSERT_TRUE(wait_for_read()) << "child never read";
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  key_result next_result() const {
    key_result result{-99, 0};
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&result);
    while (got < sizeof result) {
      ssize_t n = read(report_, bytes + got, sizeof result - got);
      if (n <= 0) return {-99, 0};
      got += static_cast<std::size_t>(n);
    }
    return result;
  }

  // The child's wait status.
  int finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

  // Waits until the child has stopped (true) for a job-control signal.
  bool wait_stopped() const {
    int status = 0;
    return waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }

  // What a shell does with the terminal while its job is stopped: its own
  // line mode back.
  void set_cooked() const {
    struct termios mode{};
    tcgetattr(slave_, &mode);
    mode.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(slave_, TCSANOW, &mode);
  }

  tcflag_t local_flags() const {
    struct termios mode{};
    tcgetattr(slave_, &mode);
    return mode.c_lflag;
  }

  // Whatever the terminal showed (an echo would land here).
  std::string screen() const {
    std::string shown;
    char buffer[256];
    struct pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }

  pid_t pid() const { return pid_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Reads `count` keys, reporting each with whether the mode was put back.
void read_and_report(int report, int count) {
  struct termios before;
  tcgetattr(0, &before);
  for (int at = 0; at < count; ++at) {
    key_result result{kesta::host_read_key(), 0};
    struct termios after;
    tcgetattr(0, &after);
    result.restored = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag;
    if (write(report, &result, sizeof result) != sizeof result) std::exit(3);
  }
}

TEST(host_keyboard, keys_arrive_one_by_one_and_the_mode_is_put_back) {
  struct Step {
    std::string typed;
    std::vector<int> keys;
    const char* why;
  } steps[] = {
      {"x", {'x'}, "a plain key, no Enter needed"},
      {"\x7f", {8}, "the terminal's erase character"},
      {"\x08", {8}, "backspace itself"},
      {"\r", {13}, "Enter stays a carriage return"},
      {"\x1b[A", {0, kesta::SCAN_UP}, "cursor up"},
      {"\x1b[15~", {0, kesta::SCAN_F5}, "F5"},
      {"\x1b", {27}, "a lone ESC"},
      {"\x1b[99~q", {'q'}, "an unknown sequence is dropped"},
      {"\x03", {3}, "the ignored interrupt key is a key"},
      {"\x1a", {26}, "the suspend key is a key"},
  };
  int count = 0;
  for (const Step& step : steps) count += static_cast<int>(step.keys.size());
  TerminalChild child([count](int report) {
    kesta::host_ignore_interrupt(true);
    read_and_report(report, count);
  });
  ASSERT_TRUE(child.started());
  for (const Step& step : steps) {
    child.type(step.typed);
    for (int key : step.keys) {
      key_result result = child.next_result();
      EXPECT_EQ(result.value, key) << step.why;
      EXPECT_EQ(result.restored, 1) << step.why;
    }
  }
  int status = child.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(child.screen(), "") << "nothing is echoed";
  EXPECT_EQ(child.local_flags() & COOKED, COOKED);
}

TEST(host_keyboard, interrupt_key_ends_the_program_when_not_ignored) {
  TerminalChild child([](int report) {
    kesta::host_ignore_interrupt(false);
    read_and_report(report, 1);
  });
  ASSERT_TRUE(child.started());
  child.type("\x03");
  int status = child.finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(child.local_flags() & COOKED, COOKED) << "mode put back before the signal";
}

TEST(host_keyboard, fatal_signal_during_the_read_puts_the_mode_back) {
  TerminalChild child([](int report) { read_and_report(report, 1); });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for_read());
  kill(child.pid(), SIGTERM);
  int status = child.finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(child.local_flags() & COOKED, COOKED);
}

// A UTF-8 character is one key, its first byte; Alt and a letter (ESC and
// the letter at once) is an extended key, not a lone ESC and a letter.
TEST(host_keyboard, characters_of_more_bytes_and_alt_keys_are_one_key) {
  struct Step {
    std::string typed;
    std::vector<int> keys;
    const char* why;
  } steps[] = {
      {"\xc3\xa9", {0xC3}, "e with an acute accent"},
      {"\xe2\x82\xac", {0xE2}, "the euro sign, three bytes"},
      {"\xf0\x9f\x98\x80", {0xF0}, "an emoji, four bytes"},
      {"\xc3x", {0xC3, 'x'}, "a byte that cannot continue the character is a key"},
      {"\x1b" "e", {0, 18}, "Alt-E"},
      {"\x1b" "1", {0, 120}, "Alt-1"},
      {"\x1b" "+" "q", {'q'}, "Alt and a key the PC had no code for is dropped"},
  };
  int count = 0;
  for (const Step& step : steps) count += static_cast<int>(step.keys.size());
  TerminalChild child([count](int report) { read_and_report(report, count); });
  ASSERT_TRUE(child.started());
  for (const Step& step : steps) {
    child.type(step.typed);
    for (int key : step.keys) EXPECT_EQ(child.next_result().value, key) << step.why;
  }
  EXPECT_EQ(child.finish() & 0xffff, 0);
}

// A job-control stop during a read and the continue after it: the read says
// so (the caller repaints) with the terminal in the read's mode again,
// whatever the shell did to it meanwhile, and the next read takes keys one
// by one. (SIGTSTP, which the kernel drops for this child's process group
// with no shell above it, is tried under a real shell in the zet tests.)
TEST(host_keyboard, a_stop_and_continue_give_the_read_its_mode_back) {
  {
    TerminalChild child([](int report) {
      for (int at = 0; at < 3; ++at) {
        key_result result{kesta::host_read_key(), 0};
        if (write(report, &result, sizeof result) != sizeof result) std::exit(3);
      }
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for_read());
    kill(child.pid(), SIGSTOP);
    ASSERT_TRUE(child.wait_stopped());
    child.set_cooked();
    kill(child.pid(), SIGCONT);
    EXPECT_EQ(child.next_result().value, kesta::HOST_KEY_RESUMED);
    child.type("x");  // waits for the read's mode
    EXPECT_EQ(child.next_result().value, 'x');
    child.type("\x15");
    EXPECT_EQ(child.next_result().value, 0x15) << "Ctrl-U is a key, not the line's kill";
    child.finish();
    EXPECT_EQ(child.screen(), "") << "nothing is echoed";
    EXPECT_EQ(child.local_flags() & COOKED, COOKED);
  }
}

// The help wait: a line ends it, nothing is echoed, and the rest of the line
// is not left for the next key.
TEST(host_keyboard, line_read_ends_at_the_line_end_without_echo) {
  TerminalChild child([](int report) {
    for (int at = 0; at < 3; ++at) {
      key_result result{at == 1 ? kesta::host_read_key() : kesta::host_read_line_byte(), 1};
      if (write(report, &result, sizeof result) != sizeof result) std::exit(3);
    }
  });
  ASSERT_TRUE(child.started());
  child.type("ab\x1b[Ac");
  child.type("\r");
  EXPECT_EQ(child.next_result().value, 'a');
  child.type("z");
  EXPECT_EQ(child.next_result().value, 'z') << "the rest of the line was dropped";
  child.type("\r");
  EXPECT_EQ(child.next_result().value, '\r') << "Enter alone";
  child.finish();
  EXPECT_EQ(child.screen(), "") << "nothing is echoed";
  EXPECT_EQ(child.local_flags() & COOKED, COOKED);
}

// The mode from before the first read comes back at exit, whatever the
// program did to the terminal after it.
TEST(host_keyboard, exit_puts_back_the_first_mode) {
  TerminalChild child([](int report) {
    read_and_report(report, 1);
    struct termios mode;
    tcgetattr(0, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    tcsetattr(0, TCSANOW, &mode);
    std::exit(0);
  });
  ASSERT_TRUE(child.started());
  child.type("k");
  EXPECT_EQ(child.next_result().value, 'k');
  child.finish();
  EXPECT_EQ(child.local_flags() & COOKED, COOKED);
}

// Input that is not a terminal comes byte by byte as it is, then the end.
TEST(host_keyboard, plain_input_is_read_as_it_is) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::string bytes = "a\x1b[A\x7f\r\n";
  ASSERT_EQ(write(pipe_ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(pipe_ends[1]);
  int saved = dup(0);
  dup2(pipe_ends[0], 0);
  close(pipe_ends[0]);
  std::vector<int> keys;
  for (int at = 0; at < 10; ++at) {
    int key = kesta::host_read_key();
    keys.push_back(key);
    if (key == kesta::HOST_KEY_END) break;
  }
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(keys, (std::vector<int>{'a', 27, '[', 'A', 127, '\r', '\n', kesta::HOST_KEY_END}));
}

}  // namespace
