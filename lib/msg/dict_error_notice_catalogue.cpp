// The dictionary-error notice of the programs that carry the catalogue:
// messages 3 and 5 on the error output.
#include <cstdio>
#include <string>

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
  // Without the catalogue the two lines are only numbers: say why.
  std::string problem = msg_catalogue_problem();
  if (!problem.empty()) {
    problem[0] = static_cast<char>(problem[0] - 'a' + 'A');
    std::fputs(problem.c_str(), stderr);
    std::fputs(".\n\r", stderr);
  }
}

}  // namespace kesta
