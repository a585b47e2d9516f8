// The folder of the installation data (catalogue, capability file, kesta.db).
#pragma once

namespace kesta {

// KESTA when it is set (even to ""), as the system has always taken it.
// Unset, the data folder of this program's own installation (the install
// prefix's share/kesta, found from where the program is), when that folder
// exists; otherwise null, as with no KESTA at all. The text stays valid.
const char* installation_dir();

}  // namespace kesta
