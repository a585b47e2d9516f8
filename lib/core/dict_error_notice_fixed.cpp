// The dictionary-error notice of the programs without a message catalogue.
#include <cstdio>

#include "core/dict_error_notice.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(notice, fixed)

namespace kesta {

void show_dict_error_notice() {
  std::fputs("\n\r", stderr);
  std::fputs("A data dictionary error has occurred.  Please check the error log.", stderr);
  std::fputs("\n\r", stderr);
}

}  // namespace kesta
