// The table of the programs: the real calls. A test object that defines the
// table itself is linked ahead of the library and takes this one's place.
#include "platform/host_calls.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(host_calls, real)

namespace kesta {

const host_call_table host_calls = {real_open,  real_read,      real_write,  real_lseek,
                                    real_close, real_spawn,     real_fsync,  real_ftruncate,
                                    real_rename, real_unlink,   real_dup2,   real_fchmod,
                                    real_clone, real_copy_range, real_read_at,
                                    real_write_at, real_lock,
                                    real_link,  real_fchown,    real_lock_folder,
                                    real_exists, real_fstat, real_reserve};

}  // namespace kesta
