// Database fixtures for tests: unique temporary folders, files built by our
// own builder from JSON text, and byte patches that damage them on purpose.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "db_create.h"

namespace kesta_test {

namespace fs = std::filesystem;

inline fs::path unique_temp_dir(const std::string& stem) {
  std::random_device random;
  for (;;) {
    auto dir = fs::temp_directory_path() /
               (stem + "_" + std::to_string(random()) + std::to_string(random()));
    if (fs::create_directory(dir)) return fs::canonical(dir);
  }
}

// A folder of its own for one test, removed afterwards.
class temp_dir {
 public:
  explicit temp_dir(const std::string& stem = "kesta_db") : path_(unique_temp_dir(stem)) {}
  ~temp_dir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::vector<std::uint8_t> read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a database file with our own builder; a bad source fails the test.
inline void build_db(const fs::path& file, const std::string& json) {
  try {
    kesta::dbtool::create_database(json, file.string());
  } catch (const kesta::dbtool::source_error& e) {
    FAIL() << "fixture source refused: " << e.what();
  }
}

// Overwrites a 16- or 32-bit number (host order) at byte `offset`.
inline void patch_int16(const fs::path& file, long offset, std::int16_t value) {
  auto bytes = read_bytes(file);
  std::memcpy(bytes.data() + offset, &value, 2);
  write_bytes(file, bytes);
}

inline void truncate_to(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

inline std::int16_t int16_at(const std::vector<std::uint8_t>& bytes, long offset) {
  std::int16_t v;
  std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}

// Runs `command` through the shell with standard output and error in
// `dir`/stdout and `dir`/stderr; returns its exit status.
inline int run_shell(const std::string& command, const fs::path& dir) {
  std::string line = command + " >" + (dir / "stdout").string() + " 2>" +
                     (dir / "stderr").string() + "; echo $? >" + (dir / "status").string();
  if (std::system(line.c_str()) == -1) return -1;
  return std::atoi(read_text(dir / "status").c_str());
}

// Sets an environment variable for one scope and restores it afterwards.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~scoped_env() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace kesta_test
