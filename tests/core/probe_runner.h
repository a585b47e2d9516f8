// Runs the probe program in the test's environment and working folder,
// collecting its standard output and standard error byte for byte.
#pragma once

#include "core_fixture.h"

namespace kesta_test {

inline child_result core_test::run_probe(const std::vector<std::string>& args, const char* probe) const {
  std::string line = shell_quoted(probe);
  for (const std::string& arg : args) line += " " + shell_quoted(arg);
  child_result result = run_child(line + " </dev/null", root_);
  for (const char* file : {"stdout", "stderr", "status"}) fs::remove(root_ / file);
  return result;
}

}  // namespace kesta_test
