// The message catalogue: the input is kesta.msg, opened afresh for every
// input; the numbers the programs show, the extremes, and one from the input.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "msg/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesta;
  static const std::string path = (kesta_fuzz::scratch() / "kesta.msg").string();
  kesta_fuzz::write_scratch("kesta.msg", data, size);
  if (msg_open(path.c_str()) != 1) kesta_fuzz::check_failed("the catalogue did not open");
  std::int16_t from_input = 0;
  if (size >= 2) std::memcpy(&from_input, data, 2);
  for (std::int16_t number : {std::int16_t{3}, std::int16_t{5}, std::int16_t{1600},
                              std::int16_t{1605}, std::int16_t{0}, std::int16_t{-1},
                              std::int16_t{32767}, std::int16_t{-32768}, from_input}) {
    const char* text = msg_text(number);
    if (std::strlen(text) >= static_cast<std::size_t>(MSG_TEXT_SIZE))
      kesta_fuzz::check_failed("a message longer than its buffer");
  }
  return 0;
}
