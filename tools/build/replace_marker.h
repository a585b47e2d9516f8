// A set of files replaced together (a database, its upasswd, its
// field.idx), and the mending of one that a kill stopped half-way.
//
// Before its first rename the writer leaves a marker beside the database,
// ".NAME.replacing", held while it runs (held_files.h): one line a file of
// the set, naming its temporary file and, for a companion that had a file
// before, a second name ".upasswd.old-N" that keeps the old file. The
// companions are renamed first, the database last; then the second names
// and the marker go. A marker nobody holds is what a killed run left:
// while the database's temporary file is still there the set was not
// complete, so each companion gets its old file back (or, when it had none,
// goes); otherwise the new set is whole and only the second names go.
#pragma once

#include <string>
#include <vector>

#include "build/held_files.h"

namespace kesta::dbtool {

struct set_member {
  std::string role;                 // "database", "upasswd" or "field.idx"
  std::string target;     // the file replaced (a link's target)
  std::string temp;       // the new contents, under a hidden name
  std::string backup;     // the old file's second name; empty when it had none
};

// Writes the marker of the set (companions first, the database last), held,
// and puts it and its name on the disk. Throws source_error "cannot write
// REPORTED: reason".
held_file write_marker(const std::vector<set_member>& members, const std::string& reported);

// Puts back what the renames of an incomplete set changed and removes its
// temporary files and second names. False when a companion could not be
// given its old file back (errno set); the marker must then stay.
bool undo_set(const std::vector<set_member>& members);

// Once the database is renamed: the second names go. False when one stays
// (errno set); the marker must then stay too, for the next run to finish.
bool finish_set(const std::vector<set_member>& members);

// Mends what a killed run left beside the database `database` (as the user
// names it): an interrupted set, and temporary files nobody holds. Empty
// when all is well, else why it could not be mended (a live program is
// replacing the files, or a file cannot be renamed back).
std::string mend_replaced_files(const std::string& database);

}  // namespace kesta::dbtool
