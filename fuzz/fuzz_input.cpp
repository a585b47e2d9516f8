#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

#include "core/search_path.h"
#include "dict/dictionary.h"
#include "support/scratch.h"
#include "term/cap_database.h"
#include "term/screen.h"

namespace kesta_fuzz {
namespace {

kesta_test::temp_dir* folder = nullptr;

}  // namespace

const std::filesystem::path& scratch() { return folder->path(); }

std::string write_scratch(const std::string& name, const void* data, std::size_t size) {
  std::string path = (scratch() / name).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) check_failed("cannot write the scratch folder");
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  return path;
}

void reset_library() {
  kesta::close_all();
  kesta::dict = kesta::data_dictionary{};
  kesta::term_reset();
  kesta::tc_hops = 0;
}

void check_failed(const char* what) {
  std::fprintf(stderr, "harness check failed: %s\n", what);
  std::abort();
}

}  // namespace kesta_fuzz

// Before the first input: a scratch folder, and an environment that names
// it and nothing else.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static kesta_test::temp_dir dir("kesta_fuzz");
  kesta_fuzz::folder = &dir;
  const std::string path = dir.path().string();
  setenv("DBPATH", path.c_str(), 1);
  setenv("KESTA", path.c_str(), 1);
  for (const char* name : {"DBNAME", "DATETP", "TERM", "TERMCAP"}) unsetenv(name);
  // What the library keeps open for a program's whole run (the catalogue)
  // is closed at the end, as the program's exit would, before the final
  // leak check.
  std::atexit([] { kesta::close_all(); });
  return 0;
}
