// Status, path forms and folder listings of host paths taken as they stand.
#include "platform/host_names.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace kesta {

namespace fs = std::filesystem;

// The status is reset first, so a failed call leaves the type none and no values of an earlier
// file.
int host_native_status(const char* path, host_file_status* status) {
  *status = host_file_status{};
  struct stat info;
  if (path == nullptr || ::stat(path, &info) != 0) {
    if (path == nullptr) errno = ENOENT;
    return -1;
  }
  status->type = S_ISREG(info.st_mode)   ? host_file_type::plain
                 : S_ISDIR(info.st_mode) ? host_file_type::folder
                                         : host_file_type::other;
  status->owner_writable = (info.st_mode & S_IWUSR) != 0;
  status->size = S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
  std::uint64_t device = static_cast<std::uint64_t>(info.st_dev);
  // Device 0x801 with inode 12 gives 0x000801000000000C. The file's identity rests on this mix, so
  // the serials of two files compare only when both are made the same way.
  status->serial = static_cast<std::uint64_t>(info.st_ino) ^ (device << 40) ^ (device >> 24);
  return 0;
}

bool host_native_is_link(const char* path) {
  struct stat info;
  return path != nullptr && ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool host_name_taken(const char* host_path) {
  struct stat info{};
  // Does not follow links, so a link that leads nowhere still takes its name.
  return ::lstat(host_path, &info) == 0;
}

bool host_native_same_file(const char* a, const char* b) {
  std::error_code ignored;
  // An error, such as a path that does not exist, counts as not the same file.
  return fs::equivalent(a, b, ignored);
}

std::string host_native_full_path(const std::string& path) {
  std::error_code error;
  fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) {
    errno = error.value();
    return {};
  }
  return full.string();
}

// A separator at the end counts: "a/b" gives "a", but "a/b/" gives "a/b".
std::string host_native_folder(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string host_native_join(const std::string& folder, const std::string& name) {
  // An absolute `name` replaces the folder: "/srv" and "/x" give "/x".
  return (fs::path(folder) / name).string();
}

int host_native_make_folder(const char* path) {
  // Making first and looking afterwards leaves no gap: a folder that another program makes
  // meanwhile is a success too.
  if (::mkdir(path, 0777) == 0) return 0;
  if (errno != EEXIST) return -1;
  struct stat info;
  // Follows links, so a link to a folder passes as one.
  if (::stat(path, &info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) return 0;
  errno = ENOTDIR;
  return -1;
}

std::vector<std::string> host_names_with_prefix(const char* dir, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(dir);
  if (folder == nullptr) return names;
  while (const struct dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    // A name shorter than the prefix does not match; an empty prefix lets every entry through, "."
    // and ".." included.
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  ::closedir(folder);
  return names;
}

}  // namespace kesta
