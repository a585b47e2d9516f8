// The message line: one highlighted text that stays until a key is pressed.
#pragma once

#include "term/screen.h"

namespace kesta {

// Shown after every message, and the answer to the help key.
extern const char MSG_CONTINUE_MARK[];  // " ->->"
extern const char MSG_NO_HELP[];        // "There is no additional information available."
constexpr int MSG_HELP_KEY = '?';

// Shows `text` in standout at `position`, waits for a key (the help key
// shows `help` and waits once more), then blanks the line.
void msg_line(screen_pos position, const char* text, const char* help = MSG_NO_HELP);

}  // namespace kesta
