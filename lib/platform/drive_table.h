// The drive table behind host_paths.h: each drive's host root and its
// current directory as path components below that root.
#pragma once

#include <string>
#include <vector>

namespace kesta {

// Drives A to Z.
constexpr int DRIVE_TABLE_SIZE = 26;

struct drive_entry {
  bool exists = false;
  std::string root;                    // host directory, no trailing "/" except for "/"
  std::vector<std::string> directory;  // components below the root
  // False once the drive's directory could not be read (the process's
  // working directory was removed): relative names are then the kernel's to
  // resolve, and nothing is put in front of them.
  bool directory_known = true;
};

// The table, read from KESTA_DRIVES on first use. The current drive's
// directory is refreshed from the process's working directory, which always
// follows the current drive; when that cannot be read, the directory is
// marked unknown (never taken to be the root).
drive_entry* drive_at(int number);
int current_drive_number();
void set_current_drive_number(int number);
void refresh_current_directory();
void forget_drive_table();

// Splits a system path below a starting point into components, dropping
// "." and empty parts and taking ".." back no further than the root.
std::vector<std::string> resolve_components(std::vector<std::string> start, const std::string& rest);

// Host path of components below a root.
std::string join_host_path(const std::string& root, const std::vector<std::string>& components);

}  // namespace kesta
