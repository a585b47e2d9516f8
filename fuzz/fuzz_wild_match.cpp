// The wildcard matcher: the input is the text, a NUL, then the pattern
// (without a NUL the pattern is empty). Short cases with few stars are
// checked against the recursive form it was first written as.
#include <cstdint>
#include <string>

#include "cmd/wild_match.h"
#include "cmd/wild_match_reference.h"
#include "fuzz_input.h"

namespace {

constexpr std::size_t CHECKED_LENGTH = 48;
constexpr long CHECKED_STARS = 6;

long stars(const std::string& pattern) {
  long count = 0;
  for (char c : pattern) count += c == '*';
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t nul = input.find('\0');
  std::string text = input.substr(0, nul);
  std::string pattern = nul == std::string::npos ? "" : input.substr(nul + 1);
  pattern = pattern.c_str();   // up to a second NUL
  int answer = kesta::wild_match(text.c_str(), pattern.c_str());
  if (answer != 0 && answer != 1) kesta_fuzz::check_failed("wild_match answered neither 0 nor 1");
  if (text.size() <= CHECKED_LENGTH && pattern.size() <= CHECKED_LENGTH &&
      stars(pattern) <= CHECKED_STARS &&
      answer != wild_match_reference::wild_match(text.c_str(), pattern.c_str()))
    kesta_fuzz::check_failed("wild_match and its recursive form disagree");
  return 0;
}
