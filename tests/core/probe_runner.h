// Runs the probe program in the test's environment and working folder,
// collecting its standard output and standard error byte for byte.
#pragma once

#include "core_fixture.h"
#include "platform/host_process.h"

namespace kesta_test {

// One shell word, whatever it holds.
inline std::string quoted(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

inline probe_result CoreTest::run_probe(const std::vector<std::string>& args) const {
  fs::path out = root_ / "probe.out";
  fs::path err = root_ / "probe.err";
  std::string line = "exec " + quoted(CORE_PROBE);
  for (const std::string& arg : args) line += " " + quoted(arg);
  line += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
  environment_guard shell;
  shell.set("COMSPEC", std::nullopt);
  probe_result result;
  result.status = kesta::host_run_interpreter(line.c_str());
  result.out = read_bytes(out);
  result.err = read_bytes(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

}  // namespace kesta_test
