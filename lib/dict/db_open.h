// Opening the database and loading its dictionary.
//
// The first db_open of a program decides the database it works on; later calls
// only load text tables not loaded yet. Every failure ends through dbherr.
#pragma once

namespace kesta {

// Opens `name` (at most 15 characters) along "$DBPATH:" on the first call and
// loads the text tables selected by `flags` (LOAD_* of dictionary.h).
void db_open(const char* name, int flags);

// Asked before the first db_open by a program that reads its database while
// another program of the system may be writing it: the open then takes a
// shared lock on the file (host_lock_path) and holds it to the end, so that
// no writer of the system changes the file or its companions under the reader.
// When another program holds the file, `refused` is called with its name
// and the reason and does not return; null reports it through dbherr.
using db_lock_refusal = void (*)(const char* name, const char* reason);
void db_open_lock_shared(db_lock_refusal refused);

// The same for a name of any length (a file named on a command line): only
// db_name, the name that messages and the log print, keeps its first 15
// characters.
void db_open_long_name(const char* name, int flags);

// Copies the name into db_name, applies DBNAME to names other than "kesta.db",
// opens the file as volume handle 0. Returns 1 for "kesta.db", else 0. A
// name past 15 characters is refused unless `long_name_allowed`.
int open_database(const char* name, bool long_name_allowed = false);

// 0 and buffer unchanged when DBNAME is unset or empty; -1 and buffer
// unchanged when it has more than 13 characters; otherwise copies it and
// returns -1 when it holds a backslash, else 0. `buffer` holds 16 bytes.
int dbname_from_env(char* buffer);

// Fills the dictionary from the open file; returns NREC + 1.
int load_dictionary();

// Loads the text tables whose flag bits are set.
void load_texts(int flags);

// Fills read_protect from upasswd; a missing file protects nothing.
void read_passwords();

// DATETP's first two characters, or "AM".
void set_date_type();

}  // namespace kesta
