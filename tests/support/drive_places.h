// Drive numbers and current directories as the host layer reports them.
#pragma once

#include <filesystem>
#include <string>

#include "platform/host_paths.h"

namespace kesta_test {

constexpr int DRIVE_A = 0;
constexpr int DRIVE_C = 2;
constexpr int DRIVE_D = 3;
constexpr int DRIVE_E = 4;

// The current directory of a drive; "?" when the host layer has none.
inline std::string drive_dir(int drive) {
  char buffer[512];
  if (kesta::host_current_dir(drive, buffer, sizeof buffer) != 0) return "?";
  return buffer;
}

// Drive C's form of a host directory: below the root, "\" separators.
inline std::string system_dir(const std::filesystem::path& host) {
  std::string text = host.relative_path().string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

}  // namespace kesta_test
