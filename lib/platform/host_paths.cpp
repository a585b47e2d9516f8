// System paths (drive letters, "\" separators) onto host paths.
#include "platform/host_paths.h"

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/drive_table.h"

namespace kesta {

static_assert(HOST_DRIVE_COUNT == DRIVE_TABLE_SIZE);

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

struct parsed_path {
  int drive;
  std::vector<std::string> components;
  // A relative name on the current drive while its directory cannot be
  // found: the name as given, with host separators, for the kernel to
  // resolve against the working directory it still has.
  bool as_given = false;
  std::string given;
};

// The rest of a relative name, "/" separated; "." for nothing.
std::string kernel_relative(const std::string& text) {
  std::string host = text.empty() ? std::string(".") : text;
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

// Drive and components of a system path; false when the drive is unknown,
// or when a name relative to it cannot be resolved.
bool parse(const char* path, parsed_path* out) {
  std::string text = path != nullptr ? path : "";
  int drive = current_drive_number();
  if (text.size() >= 2 && text[1] == ':') {
    char letter = static_cast<char>(text[0] | 0x20);
    if (letter < 'a' || letter > 'z') return false;
    drive = letter - 'a';
    text.erase(0, 2);
  }
  drive_entry* entry = drive_at(drive);
  if (entry == nullptr) return false;
  if (drive == current_drive_number()) refresh_current_directory();
  bool relative = text.empty() || !is_separator(text[0]);
  out->drive = drive;
  if (relative && !entry->directory_known) {
    // Another drive's lost directory is nowhere the kernel can start from.
    if (drive != current_drive_number()) return false;
    out->as_given = true;
    out->given = kernel_relative(text);
    return true;
  }
  std::vector<std::string> start;
  if (relative) start = entry->directory;
  out->components = resolve_components(start, text);
  return true;
}

bool enterable_directory(const std::string& host) {
  struct stat info;
  return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(host.c_str(), X_OK) == 0;
}

}  // namespace

std::string host_path_from(const char* path) {
  parsed_path parsed;
  if (!parse(path, &parsed)) return "";
  if (parsed.as_given) return parsed.given;
  std::string host = join_host_path(drive_at(parsed.drive)->root, parsed.components);
  // A name that ends in a separator names a folder, never a file: the
  // kernel is given the separator and says so ("Not a directory").
  std::size_t length = path != nullptr ? std::strlen(path) : 0;
  if (length > 0 && is_separator(path[length - 1]) && !host.empty() && host.back() != '/') host += '/';
  return host;
}

int host_current_drive() { return current_drive_number(); }

bool host_drive_exists(int number) { return drive_at(number) != nullptr; }

int host_select_drive(int number) {
  drive_entry* entry = drive_at(number);
  if (entry == nullptr) return -1;
  refresh_current_directory();
  if (number == current_drive_number() && !entry->directory_known) return 0;   // stay where we are
  // A drive whose directory was lost cannot be made current: its root is
  // not where relative names belong.
  if (!entry->directory_known) return -1;
  // The process's working directory follows the current drive, so children
  // start where the program is. A directory removed meanwhile is lost, and
  // the drive stays where it was rather than start again at its root.
  if (chdir(join_host_path(entry->root, entry->directory).c_str()) != 0) {
    entry->directory_known = false;
    return -1;
  }
  set_current_drive_number(number);
  return 0;
}

bool host_current_dir_whole(int number, std::string* directory) {
  drive_entry* entry = drive_at(number);
  if (entry == nullptr || directory == nullptr) return false;
  if (number == current_drive_number()) refresh_current_directory();
  if (!entry->directory_known) return false;
  directory->clear();
  for (const std::string& part : entry->directory) {
    if (!directory->empty()) *directory += '\\';
    *directory += part;
  }
  return true;
}

int host_current_dir(int number, char* buffer, std::size_t size) {
  std::string text;
  if (buffer == nullptr || size == 0 || !host_current_dir_whole(number, &text)) return -1;
  if (text.size() + 1 > size) return -1;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

int host_change_dir(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  parsed_path parsed;
  if (!parse(path, &parsed)) return -1;
  drive_entry* entry = drive_at(parsed.drive);
  if (parsed.as_given) {
    // The kernel may still find it (".." of a removed directory); where we
    // then are is read back.
    if (!enterable_directory(parsed.given) || chdir(parsed.given.c_str()) != 0) return -1;
    refresh_current_directory();
    return 0;
  }
  std::string host = join_host_path(entry->root, parsed.components);
  if (!enterable_directory(host)) return -1;
  if (parsed.drive == current_drive_number() && chdir(host.c_str()) != 0) return -1;
  entry->directory = parsed.components;
  entry->directory_known = true;
  return 0;
}

void host_reset_drives() { forget_drive_table(); }

}  // namespace kesta
