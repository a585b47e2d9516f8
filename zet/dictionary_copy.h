// The dictionary database is opened along "$DBPATH:" like any database, so a
// database directory needs its own kesta.db: the installation's copy is put
// there when none can be found.
#pragma once

namespace kesta {

// When no kesta.db that can be read and written lies along "$DBPATH:",
// copies $KESTA/kesta.db into the database directory (DBPATH, or the current
// directory when it is unset). Says nothing: if no copy can be made, the
// database open reports the missing dictionary as it always does.
void provide_dictionary();

}  // namespace kesta
