// dbtool sql: an in-memory SQLite connection in which every record type of a
// database file (and of each attached one) is a table of the kesta module,
// and the statements run on it with their rows written out.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sql/result_writers.h"

namespace kesta::dbtool {

struct sql_session_options {
  std::string file;                                            // its types are tables of the schema main
  std::vector<std::pair<std::string, std::string>> attached;   // schema name, file
  std::string encoding = "CP437";
  bool all = false;                                            // read-protected fields too
};

// Runs every statement of `statements` in turn, each result through `out`.
// Throws source_error with SQLite's message, one line, at the first that fails.
void run_sql(const sql_session_options& options, const std::string& statements, result_writer& out);

}  // namespace kesta::dbtool
