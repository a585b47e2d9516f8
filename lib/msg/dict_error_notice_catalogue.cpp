// The dictionary-error notice of the programs that carry the catalogue:
// messages 3 and 5 on the error output.
#include <cstdio>

#include "core/dict_error_notice.h"
#include "msg/catalogue.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(notice, catalogue)

namespace kesta {

void show_dict_error_notice() {
  // Both texts share the one result buffer: write the first before the
  // second is looked up. Written as plain text, so a "%" stays as it is.
  std::fputs("\n\r", stderr);
  std::fputs(msg_text(3), stderr);
  std::fputs("\n\r", stderr);
  std::fputs(msg_text(5), stderr);
  std::fputs("\n\r", stderr);
}

}  // namespace kesta
