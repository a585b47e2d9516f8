// Lists in one text: PATH, the drive setting, the parts of a path.
#include "platform/list_split.h"

namespace kesta {

std::vector<std::string> split_list(const std::string& text, const char* separators) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace kesta
