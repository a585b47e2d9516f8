// Saved drives and directories, and the location the program started in.
#include "core/locations.h"

#include "platform/host_paths.h"

namespace kesta {

start_location start_dir = {{0, {}}, false};

void save_dir(dir_save* save) {
  if (save == nullptr) return;
  int drive = host_current_drive();
  save->drive = static_cast<std::int16_t>(drive);
  save->directory[0] = '\\';
  // A directory too long for the record is not kept in part: an empty
  // directory makes restore_dir select the drive only.
  if (host_current_dir(drive, save->directory + 1, sizeof save->directory - 1) != 0)
    save->directory[0] = '\0';
}

void restore_dir(const dir_save* save) {
  if (save == nullptr) return;
  // Without the drive, the directory would be looked for on the wrong one.
  if (host_select_drive(save->drive) != 0) return;
  if (save->directory[0] != '\0') host_change_dir(save->directory);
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
