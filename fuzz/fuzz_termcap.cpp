// The terminal capability layer. The first byte chooses:
// - even: a capability file named by TERMCAP; the terminal type is the text
//   up to the first newline (after the first byte), the file the rest.
//   Terminal start-up loads it; every kept string goes through cap_puts,
//   cm through tgoto at coordinates from the input, then the screen
//   operations; then the entry is loaded again and queried.
// - odd: the rest is an entry string itself (TERMCAP names a file holding
//   it too, for its tc= references): expanded and queried.
// Queries decode every string capability of the table and send each through
// tgoto and cap_puts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "term/cap_database.h"
#include "term/cap_output.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace {

using namespace kesta;

constexpr std::size_t TYPE_MAX = 20;

long sent = 0;
int count_output(int) {
  ++sent;
  return 0;
}

std::int16_t coordinate(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (size < 2) return 0;
  std::uint8_t b = data[at % size];
  return static_cast<std::int16_t>(b < 200 ? b : -(b - 200) * 700);   // some far off screen
}

void query_everything(const std::uint8_t* data, std::size_t size) {
  static char area[CAP_ENTRY_SIZE];
  for (const cap_table_entry& entry : cap_table) {
    cap_num(entry.name);
    cap_flag(entry.name);
    char* at = area;
    char* decoded = cap_str(entry.name, &at);
    if (decoded == nullptr) {
      if (at != area) kesta_fuzz::check_failed("cap_str moved the area for an absent string");
      continue;
    }
    if (at != decoded + std::strlen(decoded) + 1 && at <= decoded)
      kesta_fuzz::check_failed("cap_str left the area before its string");
    tgoto(decoded, coordinate(data, size, 1), coordinate(data, size, 2));
    cap_puts(decoded, 1 + static_cast<int>(size % 3), count_output);
  }
  for (const char* name : {"li", "co", "tc", "pc", "up", "bc", "cm"}) {
    cap_num(name);
    cap_flag(name);
    char* at = area;
    cap_str(name, &at);
  }
}

void start_and_use(const std::uint8_t* data, std::size_t size) {
  term_start();
  for (const cap_table_entry& entry : cap_table)
    if (entry.present) cap_puts(entry.string, 1, count_output);
  for (std::size_t i = 0; i + 1 < 8; i += 2) {
    std::int16_t column = coordinate(data, size, i + 3), line = coordinate(data, size, i + 4);
    tgoto(cap_table[CAP_CM].string, column, line);
    cursor_move(column, line);
  }
  clear_screen('a');
  clear_eol();
  clear_eos();
  status_mode(1);
  status_mode(0);
  // Rows on the screen, as the programs pass them.
  clear_to_end(data[5 % size] % 100, data[6 % size] % 100);
  clear_lines(data[7 % size] % 100, data[8 % size] % 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* nowhere = std::fopen("/dev/null", "w");
  term_out = nowhere;
  term_err = nowhere;
  kesta_fuzz::reset_library();
  if (size == 0) return 0;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  std::size_t rest_size = size - 1;

  if ((data[0] & 1) == 0) {
    const void* newline = std::memchr(rest, '\n', rest_size);
    std::size_t type_size = newline != nullptr ? static_cast<const char*>(newline) - rest : rest_size;
    std::string type(rest, type_size < TYPE_MAX ? type_size : TYPE_MAX);
    type = type.c_str();   // up to a NUL
    std::size_t file_at = newline != nullptr ? type_size + 1 : rest_size;
    std::string path = kesta_fuzz::write_scratch("termcap", rest + file_at, rest_size - file_at);
    setenv("TERMCAP", path.c_str(), 1);
    setenv("TERM", type.c_str(), 1);
    kesta_fuzz::run_input([&] { start_and_use(data, size); });
    tc_hops = 0;
    static char entry[CAP_ENTRY_SIZE];
    if (cap_load(entry, type.c_str()) == 1) query_everything(data, size);
  } else {
    std::string path = kesta_fuzz::write_scratch("termcap", rest, rest_size);
    setenv("TERMCAP", path.c_str(), 1);
    setenv("TERM", "x", 1);
    static char entry[CAP_ENTRY_SIZE];
    std::size_t length = rest_size < CAP_ENTRY_MAX ? rest_size : CAP_ENTRY_MAX;
    std::memcpy(entry, rest, length);
    entry[length] = '\0';
    cap_entry = entry;
    if (cap_expand() == 1) query_everything(data, size);
  }
  cap_entry = nullptr;
  return 0;
}
