// Drive letters mapped onto host directories.
#include "platform/drive_table.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/list_split.h"

namespace kesta {
namespace {

constexpr int DRIVE_C = 2;

struct drive_table {
  bool loaded = false;
  int current = DRIVE_C;
  drive_entry drives[DRIVE_TABLE_SIZE];
};

drive_table table;

// The process's working directory; false when it cannot be found (removed,
// or out of reach), which is never the same as the root.
bool working_directory(std::string* out) {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      *out = buffer.c_str();
      // Linux marks a directory it cannot name from the root with a
      // leading "(unreachable)".
      return !out->empty() && (*out)[0] == '/';
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

// Components of `host` below `root`, or false when it lies elsewhere.
bool components_below(const std::string& root, const std::string& host,
                      std::vector<std::string>* out) {
  std::string rest;
  if (root == "/") {
    if (host.empty() || host[0] != '/') return false;
    rest = host.substr(1);
  } else {
    if (host.compare(0, root.size(), root) != 0) return false;
    if (host.size() > root.size() && host[root.size()] != '/') return false;
    rest = host.substr(root.size());
  }
  out->clear();
  for (const std::string& part : split_list(rest, "/"))
    if (!part.empty()) out->push_back(part);
  return true;
}

// Canonical host directory, or empty when it is not one.
std::string canonical_directory(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string result(resolved);
  std::free(resolved);
  struct stat info;
  if (stat(result.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  return result;
}

// KESTA_DRIVES: "D=/srv/db;E=/mnt/e". Entries that do not name an existing
// directory, and entries for C, which is always the host root, are ignored.
void read_drive_setting() {
  const char* setting = std::getenv("KESTA_DRIVES");
  if (setting == nullptr) return;
  for (const std::string& entry : split_list(setting, ";")) {
    if (entry.size() < 3 || entry[1] != '=') continue;
    char letter = static_cast<char>(entry[0] | 0x20);
    if (letter < 'a' || letter > 'z') continue;
    int number = letter - 'a';
    if (number == DRIVE_C) continue;
    std::string root = canonical_directory(entry.substr(2));
    if (root.empty()) continue;
    table.drives[number].exists = true;
    table.drives[number].root = root;
    table.drives[number].directory.clear();
  }
}

void load() {
  if (table.loaded) return;
  table.loaded = true;
  table.current = DRIVE_C;
  for (drive_entry& drive : table.drives) drive = drive_entry{};
  table.drives[DRIVE_C].exists = true;
  table.drives[DRIVE_C].root.assign(1, '/');   // a literal here trips a false -Wrestrict in GCC 12 at -O2
  read_drive_setting();
  std::string working;
  drive_entry& c = table.drives[DRIVE_C];
  c.directory_known = working_directory(&working) && components_below("/", working, &c.directory);
}

}  // namespace

drive_entry* drive_at(int number) {
  load();
  if (number < 0 || number >= DRIVE_TABLE_SIZE || !table.drives[number].exists) return nullptr;
  return &table.drives[number];
}

int current_drive_number() {
  load();
  return table.current;
}

void set_current_drive_number(int number) {
  load();
  table.current = number;
}

void refresh_current_directory() {
  load();
  drive_entry& drive = table.drives[table.current];
  std::string working;
  if (!working_directory(&working)) {
    drive.directory_known = false;
    return;
  }
  std::vector<std::string> components;
  if (components_below(drive.root, working, &components)) {
    drive.directory = components;
    drive.directory_known = true;
  }
}

void forget_drive_table() { table.loaded = false; }

std::vector<std::string> resolve_components(std::vector<std::string> start, const std::string& rest) {
  for (const std::string& part : split_list(rest, "\\/")) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!start.empty()) start.pop_back();
      continue;
    }
    start.push_back(part);
  }
  return start;
}

std::string join_host_path(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& part : components) {
    if (path.empty() || path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

}  // namespace kesta
