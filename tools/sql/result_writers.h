// The rows of SQL statements as CSV (as the export writes it), JSON, or an
// aligned table for a person at a terminal.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kesta::dbtool {

enum class result_format { csv, json, table };

// One value of a result row as SQLite gives it; texts in UTF-8.
struct result_value {
  enum kind_t { null, integer, real, text, blob } kind = null;
  long long integer_value = 0;
  std::string bytes;   // text, blob, or a real in SQLite's own digits
};

class result_writer {
 public:
  virtual ~result_writer() = default;
  // A statement's result begins: the names of its columns.
  virtual void begin(const std::vector<std::string>& columns) = 0;
  virtual void row(const std::vector<result_value>& values) = 0;
  virtual void end() = 0;
  // Everything written is handed on. Throws source_error when the stream
  // took less than it was given.
  virtual void finish() = 0;
};

// CSV: a header row, then RFC 4180 rows with CR LF; NULL empty, blobs hex.
// JSON: one object a statement, {"columns": [...], "rows": [[...], ...]}.
// Table: columns padded to the widest value (of the first rows, held so
// that any result takes bounded memory), numbers to the right, NULL shown
// as nothing, a line under the header.
std::unique_ptr<result_writer> make_result_writer(result_format format, std::FILE* out);

}  // namespace kesta::dbtool
