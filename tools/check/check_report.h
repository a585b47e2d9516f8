// The check's findings as lines for people or as JSON for tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "read/check_problem.h"
#include "check/db_check.h"

namespace kesta::dbtool {

// "FILE: byte 4312: record type 1 (CUST), record 2, slot 7: what is wrong".
// `path` is the database file; companions are named beside it.
std::string problem_line(const std::string& path, const problem& p);

// "FILE: 2 problems found (3 record types, ...)".
std::string summary_line(const std::string& path, const check_summary& summary);

// One JSON object: {"file", "problems": [...], "summary": {...}, "status"},
// written as the problems come; "problems_not_shown" when a limit left some out.
class json_check_writer {
 public:
  json_check_writer(std::FILE* out, const std::string& path);
  void add(const problem& p);
  void finish(const check_summary& summary, int status, std::int64_t not_shown = 0);

 private:
  std::FILE* out_;
  bool first_ = true;
};

// Exit status of a check: 0 clean, 1 problems, 2 unreadable.
int check_status(const check_summary& summary);

}  // namespace kesta::dbtool
