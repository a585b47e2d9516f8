// Output sinks and the key source of the terminal layer.
#include "term/term_io.h"


#include "core/reporting.h"
#include "platform/host_keyboard.h"

namespace kesta {

std::FILE* term_out = nullptr;
std::FILE* term_err = nullptr;

int keyboard_key_reader() { return host_read_key(); }

int stdin_byte_reader() { return host_read_line_byte(); }

key_source term_keys = {keyboard_key_reader, stdin_byte_reader};

std::FILE* term_output() { return term_out != nullptr ? term_out : stdout; }
std::FILE* term_errors() { return term_err != nullptr ? term_err : stderr; }

int term_read_key() {
  int key = term_keys.read_key();
  if (key == HOST_KEY_END) terminate(1);
  return key;
}

void term_write_direct(const char* bytes, std::size_t count) {
  std::FILE* out = term_output();
  std::fflush(out);
  std::fwrite(bytes, 1, count, out);
  std::fflush(out);
}

void term_bell() { term_write_direct("\a", 1); }

void term_error_text(const char* text) {
  std::FILE* err = term_errors();
  std::fputs(text, err);
  std::fflush(err);
}

}  // namespace kesta
