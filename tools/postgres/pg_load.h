// The export loaded straight into a PostgreSQL server over libpq's COPY, in
// one transaction: a failure anywhere leaves the database as it was.
#pragma once

#include <memory>
#include <string>

#include "export/table_writer.h"
#include "platform/host_code_page.h"

namespace kesta::dbtool {

struct pg_target {
  std::string conninfo;   // a libpq connection string or URI, without a password
  std::string schema;     // empty: the first schema of the search path
  bool replace = false;   // drop and make again tables of the export's names
};

// Connects at once (throws source_error with libpq's message when it cannot,
// the connection shown without secrets). The tables are refused, naming
// them, when some exist already, unless `replace`.
std::unique_ptr<table_writer> pg_load_writer(const host_code_page& page, const pg_target& target);

}  // namespace kesta::dbtool
