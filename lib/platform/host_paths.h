// Drive letters and paths of the system, mapped onto the host file tree.
//
// Drive C is the host root and is current at start; its current directory is
// the process's working directory. More drives come from the setting
// KESTA_DRIVES ("D=/srv/db;E=/mnt/e"). Each drive keeps its own current
// directory; drive numbers count from 0 for A.
#pragma once

#include <cstddef>
#include <string>

namespace kesta {

constexpr int HOST_DRIVE_COUNT = 26;

// Host path for a system path: "\" and "/" both separate, a leading "X:" names
// a drive, a leading separator starts at the current drive's root, anything
// else is relative to that drive's current directory. Empty when the drive
// does not exist.
std::string host_path_from(const char* path);

// Number of the current drive (0 for A).
int host_current_drive();

// Makes drive `number` current. An unknown drive leaves the current one; the
// result is 0 when the drive was selected, -1 otherwise.
int host_select_drive(int number);

// True when drive `number` is mapped to a host directory.
bool host_drive_exists(int number);

// Current directory of drive `number` (0 = A) in the system's form: relative to
// the drive's root, "\" separators, no drive letter and no leading "\" (empty
// for the root). Copies at most size - 1 characters. Returns 0, or -1 for an
// unknown drive or a buffer too small.
int host_current_dir(int number, char* buffer, std::size_t size);

// The same, whole, whatever its length (for locations kept in memory only).
// False for an unknown drive.
bool host_current_dir_whole(int number, std::string* directory);

// Changes the current directory of the current drive (or of the drive the
// path names). Returns 0 on success, -1 when the directory cannot be entered.
int host_change_dir(const char* path);

// Forgets the drive table and reads KESTA_DRIVES again (tests use it).
void host_reset_drives();

}  // namespace kesta
