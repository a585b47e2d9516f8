// Environment variables changed for one test and put back after it.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace kesta_test {

// Remembers each variable's value before its first change; restore() (or
// the end of the guard) puts every one back, unset where it was unset.
class environment_guard {
 public:
  environment_guard() = default;
  ~environment_guard() { restore(); }
  environment_guard(const environment_guard&) = delete;
  environment_guard& operator=(const environment_guard&) = delete;

  // No value unsets the variable.
  void set(const std::string& name, const std::optional<std::string>& value) {
    save(name);
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // A null `value` unsets the variable.
  void set(const std::string& name, const char* value) {
    set(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  void unset(const std::string& name) { set(name, std::nullopt); }

  void restore() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    saved_.clear();
  }

 private:
  void save(const std::string& name) {
    if (saved_.count(name) != 0) return;
    const char* old = std::getenv(name.c_str());
    saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

// One variable set (or unset, for a null value) for the life of the object.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) { guard_.set(name, value); }

 private:
  environment_guard guard_;
};

}  // namespace kesta_test
