// The dictionary database is opened along "$DBPATH:" like any database, so a
// database directory needs its own kesta.db: the installation's copy is put
// there when none can be found.
#pragma once

#include <string>

namespace kesta {

// When no kesta.db that can be read and written lies along "$DBPATH:",
// copies $KESTA/kesta.db into the database directory (DBPATH, or the current
// directory when it is unset); a kesta.db already there is never replaced.
// True when a usable kesta.db lies along the path afterwards; otherwise
// `problem` says in one line why none could be provided, naming the file and
// the system's reason, and errno holds that reason (0 when there is none).
bool provide_dictionary(std::string& problem);

}  // namespace kesta
