// Output sinks and the key source of the terminal layer.
#include "term/term_io.h"

#include <cstring>

#include "core/reporting.h"
#include "platform/host_terminal.h"

namespace kesta {

// Sends screen text to a stdio stream and keeps a copy of it in memory, so that the screen can be
// painted again. The write functions feed both; clearing and rewinding shorten the copy. The two
// wait loops read through the replaceable key source and, when a read reports a resumed job, send
// the copy out and read again.
std::FILE* term_out = nullptr;
std::FILE* term_err = nullptr;

int keyboard_key_reader() { return host_read_key(); }

int stdin_byte_reader() { return host_read_line_byte(); }

key_source term_keys = {keyboard_key_reader, stdin_byte_reader};

std::FILE* term_output() { return term_out != nullptr ? term_out : stdout; }
std::FILE* term_errors() { return term_err != nullptr ? term_err : stderr; }

namespace {

// More than any screen of this system needs; past it nothing more is kept
// until the next clearing or rewind.
constexpr std::size_t SCREEN_LOG_MAX = 1 << 20;

std::string kept;
unsigned clearings = 0;
bool overflowed = false;

void write_unkept(const char* bytes, std::size_t count) {
  std::FILE* out = term_output();
  std::fflush(out);
  std::fwrite(bytes, 1, count, out);
  std::fflush(out);
}

}  // namespace

void screen_log_clear() {
  kept.clear();
  overflowed = false;
  ++clearings;
}

void screen_log_add(const char* bytes, std::size_t count) {
  // Once one piece has not fitted, later ones are dropped too, even short ones that would fit: the
  // kept text then has no gap in its middle.
  if (overflowed) return;
  if (kept.size() + count > SCREEN_LOG_MAX) {
    overflowed = true;
    return;
  }
  kept.append(bytes, count);
}

screen_mark screen_log_mark() { return {clearings, kept.size()}; }

void screen_log_rewind(screen_mark mark) {
  // The length alone would not do: with a mark at 500, a clearing and then 700 new bytes, it would
  // cut text the mark never covered. The clearing count differs, so nothing happens.
  if (mark.clearing != clearings || mark.length > kept.size()) return;
  kept.resize(mark.length);
  overflowed = false;
}

const std::string& screen_log() { return kept; }

// Sent without logging; through term_write the kept text would be appended to itself and double
// with each repaint.
void screen_repaint() { write_unkept(kept.data(), kept.size()); }

int term_wait_key() {
  for (;;) {
    int key = term_keys.read_key();
    if (key != HOST_KEY_RESUMED) return key;
    screen_repaint();
  }
}

int term_wait_byte() {
  for (;;) {
    int byte = term_keys.read_byte();
    if (byte != HOST_KEY_RESUMED) return byte;
    screen_repaint();
  }
}

int term_read_key() {
  int key = term_wait_key();
  if (key == HOST_KEY_END) terminate(1);
  return key;
}

void term_puts(const char* text) { term_write(text, std::strlen(text)); }

void term_write(const char* bytes, std::size_t count) {
  std::fwrite(bytes, 1, count, term_output());
  screen_log_add(bytes, count);
}

void term_write_direct(const char* bytes, std::size_t count) {
  write_unkept(bytes, count);
  screen_log_add(bytes, count);
}

// The bell changes nothing on the screen: a repaint does not ring it.
void term_bell() { write_unkept("\a", 1); }

void term_error_text(const char* text) {
  std::FILE* err = term_errors();
  std::fputs(text, err);
  std::fflush(err);
}

}  // namespace kesta
