// The case rule and the link and device rule of the names the system chooses.
#include "platform/host_chosen_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_handles.h"
#include "platform/host_paths.h"

namespace kesta {
namespace {

// The last pair of names found ambiguous, for the refusal's words, and the
// last name refused.
std::string ambiguous_first, ambiguous_second;
std::string last_refused;

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& path, const std::string& entry) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? entry : path.substr(0, slash + 1) + entry;
}

// The entries of the folder of `path` named as its last part without regard
// to case, in order.
std::vector<std::string> entries_matching(const std::string& path) {
  std::vector<std::string> found;
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return found;
  DIR* folder = ::opendir(folder_of(path).c_str());
  if (folder == nullptr) return found;
  while (const struct dirent* entry = ::readdir(folder))
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) found.emplace_back(entry->d_name);
  ::closedir(folder);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::string host_find_chosen(const std::string& host_path) {
  struct stat info{};
  if (host_path.empty() || ::lstat(host_path.c_str(), &info) == 0 || errno != ENOENT) return host_path;
  std::vector<std::string> found = entries_matching(host_path);
  if (found.empty()) return host_path;
  if (found.size() == 1) return joined(host_path, found.front());
  ambiguous_first = joined(host_path, found[0]);
  ambiguous_second = joined(host_path, found[1]);
  errno = HOST_CHOSEN_AMBIGUOUS;
  return {};
}

std::string host_find_chosen_system(const char* path) {
  std::string host = path != nullptr ? host_path_from(path) : std::string();
  if (host.empty()) {
    errno = ENOENT;
    return {};
  }
  return host_find_chosen(host);
}

int host_chosen_refusal(const std::string& host_path) {
  struct stat named{};
  if (::lstat(host_path.c_str(), &named) != 0) return 0;
  if (S_ISLNK(named.st_mode)) {
    if (named.st_uid != ::geteuid()) return HOST_CHOSEN_FOREIGN_LINK;
    struct stat target{};
    if (::stat(host_path.c_str(), &target) != 0) return 0;
    named = target;
  }
  return S_ISREG(named.st_mode) || S_ISDIR(named.st_mode) ? 0 : HOST_CHOSEN_NOT_PLAIN;
}

namespace {

int refused(const std::string& path, int error) {
  last_refused = path;
  errno = error;
  return -1;
}

}  // namespace

namespace {

// Finds the chosen name, refuses it or opens it with `open` (given the path
// and the host flags to add).
template <typename opener>
int open_chosen(const char* host_path, opener open) {
  std::string asked = host_path != nullptr ? host_path : "";
  std::string path = host_find_chosen(asked);
  if (path.empty()) return errno == HOST_CHOSEN_AMBIGUOUS ? refused(asked, errno) : (errno = ENOENT, -1);
  // Refused before any open: opening a device may act on it.
  int refusal = host_chosen_refusal(path);
  if (refusal != 0) return refused(path, refusal);
  struct stat named{};
  bool own_link = ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  // A name that was no link when looked at is opened as no link: one put
  // there meanwhile fails the open.
  int handle = open(path.c_str(), HOST_O_PLAIN_ONLY | (own_link ? 0 : HOST_O_NOFOLLOW));
  if (handle < 0 && host_chosen_refused(errno)) return refused(path, errno);
  return handle;
}

}  // namespace

int host_open_chosen_native(const char* host_path, int oflag, int pmode) {
  return open_chosen(host_path, [&](const char* path, int more) { return host_open_native(path, oflag | more, pmode); });
}

int host_open_chosen_like(const char* host_path, int oflag, const char* model_path) {
  return open_chosen(host_path,
                     [&](const char* path, int more) { return host_open_like(path, oflag | more, model_path); });
}

bool host_chosen_refused(int error) {
  return error == HOST_CHOSEN_FOREIGN_LINK || error == HOST_CHOSEN_NOT_PLAIN || error == HOST_CHOSEN_AMBIGUOUS;
}

std::string host_chosen_last_refused() { return last_refused; }

int host_open_chosen(const char* path, int oflag, int pmode) {
  std::string host = path != nullptr && *path != '\0' ? host_path_from(path) : std::string();
  if (host.empty()) {
    errno = ENOENT;
    return -1;
  }
  return host_open_chosen_native(host.c_str(), oflag, pmode);
}

std::string host_chosen_refusal_text(int error) {
  switch (error) {
    case HOST_CHOSEN_FOREIGN_LINK: return "it is a symbolic link that another user owns, not followed";
    case HOST_CHOSEN_NOT_PLAIN: return "it is not a plain file (a FIFO or a device), not opened";
    case HOST_CHOSEN_AMBIGUOUS:
      return "two files differ from the name only in case: " + ambiguous_first + " and " + ambiguous_second;
    default: return std::strerror(error);
  }
}

}  // namespace kesta
