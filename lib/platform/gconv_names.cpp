// Whether the C library's converter knows a character-set name, from the
// lists its loader reads (gconv-modules, gconv-modules.d/*.conf, in the
// folders of GCONV_PATH and the library's own): so that a converter that
// is listed but cannot be loaded is not reported as an unknown name.
#include "platform/gconv_names.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kesta {

namespace {

// The library's own folder on the systems we build for.
constexpr const char* LIBRARY_FOLDERS[] = {"/usr/lib/x86_64-linux-gnu/gconv", "/usr/lib/aarch64-linux-gnu/gconv",
                                           "/usr/lib64/gconv", "/usr/lib/gconv"};

// "cp437", "CP437//", "cp437//TRANSLIT": the set's name as the lists give it.
std::string listed_form(const std::string& name) {
  std::string upper = name.substr(0, name.find("//"));
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

bool listed_in(const std::string& file, const std::string& wanted) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, from, to;
    words >> kind >> from >> to;
    if (kind != "alias" && kind != "module") continue;
    if (listed_form(from) == wanted || (kind == "module" && listed_form(to) == wanted)) return true;
  }
  return false;
}

bool listed_in_folder(const std::string& folder, const std::string& wanted) {
  if (listed_in(folder + "/gconv-modules", wanted)) return true;
  std::string more = folder + "/gconv-modules.d";
  DIR* dir = ::opendir(more.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0 && listed_in(more + "/" + name, wanted)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

bool gconv_lists_name(const char* name) {
  std::string wanted = listed_form(name);
  if (wanted.empty()) return false;
  std::vector<std::string> folders;
  if (const char* path = std::getenv("GCONV_PATH")) {
    std::string list = path;
    for (std::size_t from = 0; from <= list.size();) {
      std::size_t end = list.find(':', from);
      if (end == std::string::npos) end = list.size();
      if (end > from) folders.push_back(list.substr(from, end - from));
      from = end + 1;
    }
  }
  for (const char* folder : LIBRARY_FOLDERS) folders.emplace_back(folder);
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::string& folder) { return listed_in_folder(folder, wanted); });
}

}  // namespace kesta
