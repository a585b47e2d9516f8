// Line input fed a key stream: the input's bytes are the keys (0 starts an
// extended key, as the keyboard read gives them). Fields are read one after
// the other until the keys run out, which ends the program as the end of
// the keyboard does. Before each field two keys choose what is read: a
// yes-or-no question, or read_field of a type from -10 to 9 and a length
// from 0 to 89 (type 5 only is allowed past 38).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_input.h"
#include "platform/host_terminal.h"
#include "term/line_input.h"
#include "term/prompts.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace {

using namespace kesta;

constexpr int FIELD_HISTORY = 38;

const std::uint8_t* keys = nullptr;
std::size_t keys_left = 0;

int next_key() {
  if (keys_left == 0) return HOST_KEY_END;
  --keys_left;
  return *keys++;
}

int next_byte() { return keys_left == 0 ? -1 : next_key(); }

void read_fields() {
  for (;;) {
    int choice = next_key();
    int length = next_key();
    if (choice == HOST_KEY_END || length == HOST_KEY_END) return;
    if (choice % 4 == 0) {
      std::int16_t answer = ask_yes_no(prompt_position, "Go on?");
      if (answer != 1 && answer != 0 && answer != -2)
        kesta_fuzz::check_failed("ask_yes_no answered outside 1, 0, -2");
      continue;
    }
    auto type = static_cast<std::int16_t>(choice % 20 - 10);
    auto width = static_cast<std::int16_t>(length % 90);
    if (type != FIELD_ANY && width > FIELD_HISTORY) width = FIELD_HISTORY;
    char buffer[100];
    std::memset(buffer, '#', sizeof buffer);
    std::int16_t result = read_field(buffer, width, type);
    if (result != FIELD_ENTERED && result != FIELD_BACK && result != FIELD_EMPTY)
      kesta_fuzz::check_failed("read_field answered outside 0, -2, -3");
    for (std::size_t i = static_cast<std::size_t>(width); i < sizeof buffer; ++i)
      if (buffer[i] != '#') kesta_fuzz::check_failed("read_field wrote past its field");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* nowhere = std::fopen("/dev/null", "w");
  term_out = nowhere;
  term_err = nowhere;
  term_keys = {next_key, next_byte};
  keys = data;
  keys_left = size;
  kesta_fuzz::run_input(read_fields);
  return 0;
}
