// What the programs that rebuild a table say about a run: one line each, so
// that IDXFIX and dbtool reindex say the same, each with its own name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "reindex/reindex.h"

namespace kesta {

// The line for the outcome of a run on `file`, without the program's name
// in front; `again` is the command that runs it once more. Outcomes that
// are not a success go to standard error.
std::string reindex_report(const reindex_result& result, const std::string& file, const std::string& again);
bool reindex_succeeded(const reindex_result& result);

// A progress line kept on `stream` ("IDXFIX: records read 45%"), for files
// of PROGRESS_FILE_SIZE or more when the stream is a terminal.
constexpr std::int64_t PROGRESS_FILE_SIZE = 64LL << 20;

class reindex_progress {
 public:
  reindex_progress(std::FILE* stream, std::string program) : stream_(stream), program_(std::move(program)) {}
  void show(reindex_stage stage, std::int64_t done, std::int64_t total);
  // Ends a line left open, before anything else is written.
  void finish();

 private:
  std::FILE* stream_;
  std::string program_;
  int stage_ = -1, percent_ = -1;
  bool open_ = false;
};

}  // namespace kesta
