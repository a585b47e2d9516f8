// UTF-8 characters of a source line as a terminal shows them.
#pragma once

#include <cstddef>
#include <string_view>

namespace kesta::dbtool {

struct utf8_glyph {
  std::size_t bytes = 0;   // 0: no valid character starts here
  int columns = 0;         // cells on a terminal: 0 for a combining mark, 2 for a wide one
};

// The character that starts at text[at] when it is a valid UTF-8 sequence
// of two to four bytes that shows as text: no C1 control, no invisible
// format character (the direction overrides among them) and no
// noncharacter, which could make a shown line read other than it is.
utf8_glyph printable_utf8_at(std::string_view text, std::size_t at);

}  // namespace kesta::dbtool
