// The notice that dbherr shows. Two forms, each in a library of its own:
// kesta_notice_fixed (the fixed text) and the catalogue form in lib/msg. A
// program links exactly one of them.
#pragma once

namespace kesta {

// Writes the notice to standard error.
void show_dict_error_notice();

}  // namespace kesta
