// Saved drive and directory locations, and the program's start location.
#pragma once

#include <cstdint>
#include <string>

namespace kesta {

struct dir_save {
  std::int16_t drive;      // 0 for A
  char directory[128];     // "\" and the directory of that drive; empty when it does not fit
  // "\" and the whole directory, whatever its length: what restore_dir goes
  // back to (empty in a record filled by hand, which restores `directory`).
  std::string whole_directory;
};

struct start_location {
  dir_save location;
  bool saved;
};
extern start_location start_dir;

void save_dir(dir_save* save);
void restore_dir(const dir_save* save);
int select_drive(int letter);
int change_dir(const char* path);

}  // namespace kesta
