// Runs the probe program in the test's environment and working folder,
// collecting its standard output and standard error byte for byte.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include "core_fixture.h"

namespace kesta_test {

inline probe_result CoreTest::run_probe(const std::vector<std::string>& args) const {
  fs::path out = root_ / "probe.out";
  fs::path err = root_ / "probe.err";
  std::vector<char*> argv;
  std::string program = CORE_PROBE;
  argv.push_back(program.data());
  std::vector<std::string> copies(args);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(120);
    execv(program.c_str(), argv.data());
    _exit(121);
  }
  int status = 0;
  waitpid(child, &status, 0);
  probe_result result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  result.out = read_bytes(out);
  result.err = read_bytes(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

}  // namespace kesta_test
