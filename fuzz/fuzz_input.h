// What every harness shares: the end of an input through terminate, the
// scratch folder of the fuzzing process, and the reset of the library's
// global state between inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kesta_fuzz {

// Thrown by the fuzzing build's terminate: the program would have ended here
// with `code`.
struct input_ended {
  int code;
};

// Runs `body`; a report or terminate inside it ends it. Returns the exit code
// it ended with, or -1 when it returned.
template <class Body>
int run_input(Body&& body) {
  try {
    body();
    return -1;
  } catch (const input_ended& end) {
    return end.code;
  }
}

// The folder of this fuzzing process: DBPATH and KESTA name it. Made at
// start, removed at the end.
const std::filesystem::path& scratch();

// Writes `size` bytes as the file `name` of the scratch folder; its path.
std::string write_scratch(const std::string& name, const void* data, std::size_t size);

// Closes every registered file and forgets the open database, its
// dictionary and descriptor cache, and the terminal's start-up and tc= count,
// so the next input starts as a fresh program does.
void reset_library();

// The harness's own check failed: stops the fuzzer with a crash report.
[[noreturn]] void check_failed(const char* what);

}  // namespace kesta_fuzz
