// Standard handles a program may have been started without.
#pragma once

namespace kesta {

// Opens each closed handle of 0, 1 and 2 on the null device, so that no file
// the program opens can take the number of a standard stream. Call first.
void host_guard_standard_handles();

}  // namespace kesta
