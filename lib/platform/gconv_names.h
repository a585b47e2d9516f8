// Whether the C library's character-set converter lists a name.
#pragma once

#include <string>

namespace kesta {

// True when the lists the converter's loader reads name `name` (in any
// case, an option after "//" left out): a failure to open it is then a
// converter that cannot be loaded, not an unknown name.
bool gconv_lists_name(const char* name);

}  // namespace kesta
