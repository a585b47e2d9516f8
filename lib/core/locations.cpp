// Saved drives and directories, and the location the program started in.
#include "core/locations.h"

#include <cstring>

#include "platform/host_paths.h"

namespace kesta {

start_location start_dir = {{0, {}, {}}, false};

void save_dir(dir_save* save) {
  if (save == nullptr) return;
  int drive = host_current_drive();
  save->drive = static_cast<std::int16_t>(drive);
  save->directory[0] = '\0';
  save->whole_directory.clear();
  std::string whole;
  if (!host_current_dir_whole(drive, &whole)) return;
  // Paths longer than the record are ordinary on Linux: the location is
  // kept whole in memory. The record is not filled in part.
  save->whole_directory = "\\" + whole;
  if (save->whole_directory.size() < sizeof save->directory)
    std::memcpy(save->directory, save->whole_directory.c_str(), save->whole_directory.size() + 1);
}

void restore_dir(const dir_save* save) {
  if (save == nullptr) return;
  // Without the drive, the directory would be looked for on the wrong one.
  if (host_select_drive(save->drive) != 0) return;
  const char* directory =
      !save->whole_directory.empty() ? save->whole_directory.c_str() : save->directory;
  if (directory[0] != '\0') host_change_dir(directory);
}

int select_drive(int letter) {
  int number = (letter | 0x20) - 'a';
  host_select_drive(number);
  return host_current_drive() + 'a';
}

int change_dir(const char* path) {
  if (!start_dir.saved) {
    save_dir(&start_dir.location);
    start_dir.saved = true;
  }
  return host_change_dir(path) == 0 ? 0 : -1;
}

}  // namespace kesta
