// Connection strings as messages may show them, and the password rule: a
// password comes from libpq's own places (PGPASSWORD, ~/.pgpass), never from
// a command line that every user of the machine can read.
#pragma once

#include <string>

namespace kesta::dbtool {

// The options of a connection string or URI as key=value words, every
// secret one (password) left out; a string libpq cannot read is not shown.
std::string shown_connection(const std::string& conninfo);

// The reason to refuse the string before connecting, empty when it is fine:
// libpq cannot read it, or it carries a password.
std::string connection_fault(const std::string& conninfo);

}  // namespace kesta::dbtool
