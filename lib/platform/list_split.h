// Lists in one text: PATH, the drive setting, the parts of a path.
#pragma once

#include <string>
#include <vector>

namespace kesta {

// The pieces of `text` between any of the `separators`, empty ones kept:
// n separators make n + 1 pieces, an empty text one empty piece.
std::vector<std::string> split_list(const std::string& text, const char* separators);

}  // namespace kesta
