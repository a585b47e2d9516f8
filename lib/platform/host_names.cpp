// File status: the access test, serial numbers, the read-only attribute.
#include "platform/host_names.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/host_paths.h"

namespace kesta {
namespace {

// Device and inode in one number: the inode in the low bits, the device
// folded over the high ones.
std::uint64_t serial_of(const struct stat& info) {
  std::uint64_t device = static_cast<std::uint64_t>(info.st_dev);
  return static_cast<std::uint64_t>(info.st_ino) ^ (device << 40) ^ (device >> 24);
}

// The host form of a system path; false, with errno ENOENT, for a path that
// names no file.
bool host_of(const char* path, std::string* host) {
  if (path != nullptr && *path != '\0') {
    *host = host_path_from(path);
    if (!host->empty()) return true;
  }
  errno = ENOENT;
  return false;
}

// The host form of a system path and the status of its file; false, with
// errno set, when either cannot be had.
bool status_of(const char* path, std::string* host, struct stat* info) {
  return host_of(path, host) && stat(host->c_str(), info) == 0;
}

}  // namespace

int host_access(const char* path, int mode) {
  std::string host;
  struct stat info;
  if (!status_of(path, &host, &info)) return -1;
  if ((mode & HOST_W_OK) != 0) {
    // Writing needs the owner-write bit even for root.
    if ((info.st_mode & S_IWUSR) == 0 || ::access(host.c_str(), W_OK) != 0) {
      errno = EACCES;
      return -1;
    }
  }
  if ((mode & HOST_R_OK) != 0 && ::access(host.c_str(), R_OK) != 0) return -1;
  return 0;
}

int host_free_space(const char* path, long long* bytes) {
  std::string host;
  struct statvfs info;
  if (bytes == nullptr || !host_of(path, &host) || statvfs(host.c_str(), &info) != 0) return -1;
  unsigned long long blocks = geteuid() == 0 ? info.f_bfree : info.f_bavail;
  unsigned long long free = blocks * info.f_frsize;
  *bytes = free > 0x7FFFFFFFFFFFFFFFULL ? 0x7FFFFFFFFFFFFFFFLL : static_cast<long long>(free);
  return 0;
}

int host_name_exists(const char* path) {
  std::string host;
  if (!host_of(path, &host)) return 0;
  if (host_calls.exists(host.c_str()) == 0) return 1;
  return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

long long host_allocated_bytes(int handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return -1;
  return static_cast<long long>(info.st_blocks) * 512;
}

long long host_next_data(int handle, long long from) {
  off_t found = host_calls.lseek(handle, static_cast<off_t>(from), SEEK_DATA);
  if (found >= 0) return found;
  return errno == ENXIO ? -1 : from;
}

bool host_is_plain_file(const char* path) {
  std::string host;
  struct stat info;
  return status_of(path, &host, &info) && S_ISREG(info.st_mode);
}

bool host_handle_is_plain_file(int handle) {
  struct stat info;
  return ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
}

bool host_resolve_final_link(const char* path, std::string* resolved) {
  std::string host;
  struct stat info;
  if (!host_of(path, &host) || ::lstat(host.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  char* target = ::realpath(host.c_str(), nullptr);
  if (target == nullptr) return false;
  *resolved = target;
  std::free(target);
  return true;
}

int host_file_serial(const char* path, std::uint64_t* serial) {
  if (serial == nullptr) {
    errno = ENOENT;
    return -1;
  }
  std::string host;
  struct stat info;
  if (!status_of(path, &host, &info)) return -1;
  *serial = serial_of(info);
  return 0;
}

int host_handle_serial(int handle, std::uint64_t* serial) {
  struct stat info;
  if (serial == nullptr || fstat(handle, &info) != 0) return -1;
  *serial = serial_of(info);
  return 0;
}

int host_set_read_only(const char* path, bool read_only) {
  std::string host;
  struct stat info;
  if (!status_of(path, &host, &info)) return -1;
  mode_t mode = info.st_mode & 07777;
  mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(host.c_str(), mode) == 0 ? 0 : -1;
}

int host_remove(const char* path) {
  std::string host;
  if (!host_of(path, &host)) return -1;
  return host_calls.unlink(host.c_str()) == 0 ? 0 : -1;
}

}  // namespace kesta
