// Scratch space for tests: names no other test uses at the same time, and
// folders of their own that are removed afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>

namespace kesta_test {

namespace fs = std::filesystem;

// `stem`, "_" and random digits: tests run in parallel and must not meet.
inline std::string unique_name(const std::string& stem) {
  std::random_device random;
  return stem + "_" + std::to_string(random()) + std::to_string(random());
}

// A new empty folder under the temporary directory, by its canonical path.
inline fs::path unique_temp_dir(const std::string& stem) {
  for (;;) {
    fs::path dir = fs::temp_directory_path() / unique_name(stem);
    if (fs::create_directory(dir)) return fs::canonical(dir);
  }
}

// The endings given to beside() so far: a temp_dir removes its own name
// with each of them too.
inline std::set<std::string>& endings_beside() {
  static std::set<std::string> endings;
  return endings;
}

// The name of `dir` with `ending` ("_out", ".err"): a place beside a folder
// for what a run writes that must not land in the folder itself. When `dir`
// is a temp_dir's, it goes with it; else it is inside the temp_dir that
// holds `dir`.
inline fs::path beside(const fs::path& dir, const std::string& ending) {
  endings_beside().insert(ending);
  return dir.parent_path() / (dir.filename().string() + ending);
}

// The same, made a folder.
inline fs::path folder_beside(const fs::path& dir, const std::string& ending) {
  fs::path folder = beside(dir, ending);
  fs::create_directories(folder);
  return folder;
}

// A folder of its own for one test, removed with everything in it (and
// what beside() put next to it) afterwards.
class temp_dir {
 public:
  explicit temp_dir(const std::string& stem = "kesta_db") : path_(unique_temp_dir(stem)) {}
  ~temp_dir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    for (const std::string& ending : endings_beside()) fs::remove_all(path_.string() + ending, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

}  // namespace kesta_test
