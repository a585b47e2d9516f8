// The menu line and its loop.
#pragma once

namespace kesta {

// Shows the menu and runs choices until the back key; does not return.
[[noreturn]] void menu_loop();

}  // namespace kesta
