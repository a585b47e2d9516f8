// The symbols a DOS screen showed for the control bytes of a text.
#pragma once

#include "platform/host_code_page.h"

namespace kesta::dbtool {

// Bytes 0x01 to 0x1F and 0x7F of `page` become the symbols the PC's screen
// font drew for them (a smiling face, card suits, arrows, the house), as a
// program writing to the screen showed them; they are control characters
// otherwise. The other bytes keep the code page's characters.
void use_dos_glyphs(host_code_page& page);

}  // namespace kesta::dbtool
