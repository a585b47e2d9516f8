// zetc's work: check a ZET source and write the user database beside it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kesta::zetc {

struct compile_request {
  std::string source;       // host path of fields.zet
  std::string errors;       // host path of the error file
  std::string db_name;      // file name of the database in the source's directory
  std::function<void()> before_rename;   // tests stop the writer here
};

// Every error goes to the error file as "FILE:LINE:COLUMN: error: MESSAGE";
// the file is left empty after a clean compile. Returns the exit status:
// 0 compiled, 1 errors (on standard error when the error file cannot be
// written). A database that holds records is never replaced. Once the
// source is read, the signals that would stop a program wait until it ends.
int compile(const compile_request& request);

// DBNAME when it is set and a valid plain file name (at most 13
// characters, no "/" or "\\", not "." or ".."), "file.db" when it is unset
// or empty; nothing when it is set to a name that is not valid.
std::optional<std::string> database_name();

}  // namespace kesta::zetc
