// Prompts on one screen line: the yes-or-no question and the status text.
#pragma once

#include <cstdint>

#include "term/screen.h"

namespace kesta {

// Asks `question` at `position` until the answer is Y or N. 1 for Y, 0 for
// N, -2 for the back key. The question line is left blank.
std::int16_t ask_yes_no(screen_pos position, const char* question);

// Writes `text` at `position` in the terminal's status mode.
void show_status(screen_pos position, const char* text);

}  // namespace kesta
