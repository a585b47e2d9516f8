// Helpers of the terminal tests: captured screen and error bytes, scripted
// keys, environment settings undone at the end, scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>

#include "platform/host_terminal.h"
#include "support/environment_guard.h"
#include "support/file_contents.h"
#include "support/scratch.h"
#include "term/cap_database.h"
#include "term/screen.h"
#include "term/term_io.h"

namespace kesta_test {

// Bytes written to a stream, collected through a scratch file.
class captured_stream {
 public:
  captured_stream() : file_(std::tmpfile()) {}
  ~captured_stream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  captured_stream(const captured_stream&) = delete;
  captured_stream& operator=(const captured_stream&) = delete;

  std::FILE* file() const { return file_; }

  // Everything written since the last call.
  std::string take() {
    std::fflush(file_);
    std::fseek(file_, 0, SEEK_END);
    long end = std::ftell(file_);
    std::string bytes(static_cast<std::size_t>(end - taken_), '\0');
    std::fseek(file_, taken_, SEEK_SET);
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file_);
    bytes.resize(got);
    taken_ = end;
    std::fseek(file_, 0, SEEK_END);
    return bytes;
  }

 private:
  std::FILE* file_;
  long taken_ = 0;
};

// Keys for the single-key read and bytes for the ordinary read.
struct key_script {
  static inline std::deque<int> keys;
  static inline std::deque<int> bytes;
  static int next_key() {
    if (keys.empty()) return kesta::HOST_KEY_END;
    int k = keys.front();
    keys.pop_front();
    return k;
  }
  static int next_byte() {
    if (bytes.empty()) return -1;
    int b = bytes.front();
    bytes.pop_front();
    return b;
  }
  static void type(const std::string& text) {
    for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  }
};

// A folder of its own for one test, named after the test, removed at the end.
class scratch_dir : public temp_dir {
 public:
  scratch_dir() : temp_dir(stem()) {}

  // Writes `text` to `name` in the folder; the file's path.
  std::string write(const std::string& name, const std::string& text) const {
    write_text(path() / name, text);
    return (path() / name).string();
  }

 private:
  static std::string stem() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("kesta_term_") + (info ? info->name() : "x");
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }
};

// Each test starts from a terminal layer that has not started, with its
// screen and error output captured and its keys scripted.
class terminal_test : public testing::Test {
 protected:
  void SetUp() override {
    kesta::term_reset();
    kesta::tc_hops = 0;
    kesta::term_out = screen.file();
    kesta::term_err = errors.file();
    key_script::keys.clear();
    key_script::bytes.clear();
    kesta::term_keys = {key_script::next_key, key_script::next_byte};
    env.unset("TERM");
    env.unset("TERMCAP");
    env.unset("KESTA");
  }
  void TearDown() override {
    kesta::term_out = nullptr;
    kesta::term_err = nullptr;
    kesta::term_keys = {kesta::keyboard_key_reader, kesta::stdin_byte_reader};
    kesta::term_reset();
  }

  // Starts the layer on `entries` as the capability file, with TERM = type.
  void start_with(const std::string& entries, const std::string& type) {
    env.set("TERMCAP", dir.write("caps", entries));
    env.set("TERM", type);
    kesta::term_start();
    screen.take();
  }

  environment_guard env;
  scratch_dir dir;
  captured_stream screen;
  captured_stream errors;
};

inline std::string esc(const std::string& rest) { return "\033" + rest; }

}  // namespace kesta_test
