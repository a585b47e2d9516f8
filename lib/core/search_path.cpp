// Candidates along a search path such as "$DBPATH:".
#include "core/search_path.h"

#include <cstring>
#include <string>

#include "platform/host_chosen_names.h"
#include "platform/host_environment.h"

namespace kesta {
namespace {

// The search in progress: where the next element starts (null when none is
// left) and the candidate last returned.
const char* position = nullptr;
char candidate[SEARCH_PATH_MAX + 1];

}  // namespace

const char* path_next(const char* path_list, const char* name) {
  if (path_list != nullptr) position = path_list;
  if (position == nullptr) return nullptr;

  std::string built;
  bool usable = true;
  const char* at = position;
  while (*at != '\0' && *at != ':') {
    if (*at != '$') {
      built += *at++;
      continue;
    }
    const char* start = ++at;
    while (*at != '\0' && *at != ':' && *at != '\\') ++at;
    std::string variable(start, static_cast<std::size_t>(at - start));
    const char* value = host_environment(variable.c_str());
    if (value == nullptr) usable = false;
    else built += value;
  }
  position = *at == ':' ? at + 1 : nullptr;

  if (usable) {
    if (!built.empty() && built.back() != '\\') built += '\\';
    if (name != nullptr) built += name;
  }
  // A candidate that does not fit is skipped like one that cannot be opened.
  if (!usable || built.size() > SEARCH_PATH_MAX) {
    candidate[0] = '\0';
    return candidate;
  }
  std::memcpy(candidate, built.c_str(), built.size() + 1);
  return candidate;
}

int path_open(const char* path_list, const char* name, int oflag, int flags) {
  for (const char* next = path_next(path_list, name); next != nullptr; next = path_next(nullptr, name)) {
    if (*next == '\0') continue;
    int handle = open_registered(next, oflag, flags | OPEN_CHOSEN);
    if (handle >= 0 || host_chosen_refused(errno)) return handle;
  }
  return -1;
}

std::FILE* path_fopen(const char* path_list, const char* name, const char* mode, int flags) {
  for (const char* next = path_next(path_list, name); next != nullptr; next = path_next(nullptr, name)) {
    if (*next == '\0') continue;
    std::FILE* stream = fopen_registered(next, mode, flags | OPEN_CHOSEN);
    if (stream != nullptr || host_chosen_refused(errno)) return stream;
  }
  return nullptr;
}

std::string path_refusal(int error) {
  if (!host_chosen_refused(error)) return {};
  return host_chosen_last_refused() + ": " + host_chosen_refusal_text(error);
}

}  // namespace kesta
