/*
 * Filters text in one pass, where writing never overtakes reading.
 */
#include "strip_codes.h"

namespace kesta {

void strip_codes(const char* source, char* target) {
  while (*source != '\0') {
    // "~~a" gives "~": the second tilde still starts a code.
    if (source[0] == '~' && source[1] != '\0' && source[1] != '~') {
      source += 2;
      continue;
    }
    *target++ = *source++;
  }
  *target = '\0';
}

}  // namespace kesta
