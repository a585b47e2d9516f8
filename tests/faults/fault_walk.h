// The walk of failed host calls: a scenario run once for every call it makes
// through the host-call table, with that call failing (EIO), and a write or
// kernel copy also short, and short with the disk then full (a reserve of
// blocks finding no room).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/db_fixture.h"

namespace kesta_test {

constexpr int WALK_TIMED_OUT = 124;

// One failure of the walk and how the scenario ended under it.
struct walk_fault {
  std::string spec;   // KESTA_HOST_FAULT
  std::string kind;   // the call that failed
};

inline std::string describe(const walk_fault& f, const child_result& result) {
  return "fault " + f.spec + " (" + f.kind + "): status " + std::to_string(result.status) +
         "\nstdout: " + result.out.substr(0, 400) + "\nstderr: " + result.err;
}

// The calls of a run without faults, in order.
inline std::vector<std::string> walk_calls_of(const std::string& command, const temp_dir& dir) {
  fs::path log = dir / "calls.log";
  fs::remove(log);
  run_child("cd " + shell_quoted(dir.path().string()) + " && KESTA_HOST_CALL_LOG=" +
                shell_quoted(log.string()) + " " + command,
            dir.path());
  return read_lines(log);
}

// One run of `command` in `dir` with the fault `spec` (KESTA_HOST_FAULT).
inline child_result run_with_fault(const std::string& command, const temp_dir& dir, const std::string& spec) {
  return run_child("cd " + shell_quoted(dir.path().string()) + " && KESTA_HOST_FAULT=" + spec + " timeout 20 " +
                       command,
                   dir.path());
}

// Runs `command` once for every fault of the walk, after `reset`; `check`
// judges each end. Returns the calls of the run without faults.
inline std::vector<std::string> walk_faults(
    const std::string& command, const temp_dir& dir, const std::function<void()>& reset,
    const std::function<void(const walk_fault&, const child_result&)>& check) {
  reset();
  std::vector<std::string> calls = walk_calls_of(command, dir);
  EXPECT_FALSE(calls.empty()) << "the scenario makes its calls through the table";
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    std::vector<std::string> specs = {std::to_string(n) + ":5"};
    if (calls[n - 1] == "write" || calls[n - 1] == "copy_range" || calls[n - 1] == "write_at" ||
        calls[n - 1] == "reserve") {
      specs.push_back(std::to_string(n) + ":short");
      specs.push_back(std::to_string(n) + ":full");
    }
    for (const std::string& spec : specs) {
      reset();
      child_result result = run_with_fault(command, dir, spec);
      walk_fault f{spec, calls[n - 1]};
      EXPECT_NE(result.status, WALK_TIMED_OUT) << describe(f, result) << ": it hung";
      EXPECT_FALSE(result.status > 128 && result.status < 128 + 65)
          << describe(f, result) << ": killed by a signal";
      check(f, result);
    }
  }
  return calls;
}

// Runs `command` killed (SIGKILL) just before each of its host calls in
// turn, after `reset`; `check` judges what each kill left. Returns the calls
// of the run without faults.
inline std::vector<std::string> walk_kills(
    const std::string& command, const temp_dir& dir, const std::function<void()>& reset,
    const std::function<void(const walk_fault&, const child_result&)>& check) {
  reset();
  std::vector<std::string> calls = walk_calls_of(command, dir);
  EXPECT_FALSE(calls.empty()) << "the scenario makes its calls through the table";
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    reset();
    walk_fault f{std::to_string(n) + ":kill", calls[n - 1]};
    child_result result = run_with_fault(command, dir, f.spec);
    EXPECT_EQ(result.status, 128 + 9) << describe(f, result) << ": not killed there";
    check(f, result);
  }
  return calls;
}

// Zero or more whole entries of the error log, nothing else.
inline const std::regex& whole_log_entries() {
  static const std::regex entries(
      "(\r\n\\*\\*\\*\r\n\r\n[A-Z][a-z]{2} [A-Z][a-z]{2} [0-3][0-9] [0-9:]{8} [0-9]{4}\r\n\r\n"
      "Program: [^\r\n]*\r\nCalling function: [^\r\n]*\r\nOffending function: [^\r\n]*\r\n"
      "  Status: -?[0-9]+\r\nErrno: -?[0-9]+\r\nNotes: [^\r\n]*\r\n)*");
  return entries;
}

// The names in a folder but those the walk itself writes there, sorted.
inline std::vector<std::string> names_beside(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name != "stdout" && name != "stderr" && name != "status" && name != "calls.log") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kesta_test
