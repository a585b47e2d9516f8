// zetc's work: check a ZET source and write the user database beside it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kesta::zetc {

struct compile_request {
  std::string source;       // host path of fields.zet
  std::string errors;       // host path of the error file
  std::string db_name;      // file name of the database in the source's directory
  std::function<void()> before_rename;   // tests stop the writer here
  std::size_t error_limit = 20;          // errors shown; 0 = all
  std::function<void()> after_rename{};  // tests signal the writer here
  std::function<void()> while_writing{}; // and here, between pieces of the database
};

// Every error and warning goes to the error file as
// "FILE:LINE:COLUMN: error: MESSAGE" with the source line and a caret
// under the place; problems of the files as "zetc: error: MESSAGE". The
// file holds nothing after a clean compile without warnings. Returns the
// exit status: 0 compiled (the database is replaced; an error file that
// cannot be written then is a warning on standard error), 1 errors and
// nothing written but the error file (on standard error when that cannot
// be written), 128 + N stopped by signal N before the database was
// replaced. A database that holds records is never replaced.
int compile(const compile_request& request);

// DBNAME when it is set and a valid plain file name (at most 13
// characters, no "/" or "\\", not "." or ".."), "file.db" when it is unset
// or empty; nothing when it is set to a name that is not valid.
std::optional<std::string> database_name();


}  // namespace kesta::zetc
