// The common exit of every program.
#include <cstdlib>

#include "core/locations.h"
#include "core/reporting.h"
#include "core/search_path.h"
#include "platform/host_handles.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(terminate, exit)

namespace kesta {
namespace {

constexpr int STANDARD_ERROR = 2;

}  // namespace

void terminate(int code) {
  say_last_words(code);
  // Output that did not get there is no success; said while standard error
  // is still the user's.
  code = host_finish_output(code);
  close_all();
  if (start_dir.saved) restore_dir(&start_dir.location);
  // What is written to standard error from here on (exit handlers, the
  // run-time support) goes to the end of the log, when there is one.
  host_close(STANDARD_ERROR);
  int log = path_open("$DBPATH:", "errlog", HOST_O_RDWR, OPEN_TEXT);
  if (log >= 0 && log != STANDARD_ERROR) {
    // A lower handle was free (standard input or output closed before): the
    // log still belongs where errors go, and its first slot is given up.
    int moved = host_move_handle(log, STANDARD_ERROR);
    close_handle(log);
    log = moved;
  }
  if (log >= 0) host_seek(log, 0, HOST_SEEK_END);
  std::exit(code);
}

}  // namespace kesta
