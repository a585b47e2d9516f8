// Files named by host paths as they stand, for our own tools (which take
// Linux paths, where "\" and "X:" are parts of names): what a path leads to,
// the size of an open file, and the folder and full form of a path.
#pragma once

#include <cstdint>
#include <string>

namespace kesta {

enum class host_file_type { none, plain, folder, other };

struct host_file_status {
  host_file_type type = host_file_type::none;
  bool owner_writable = false;   // the owner-write bit: without it the file is read-only
  std::int64_t size = 0;         // of a plain file
  std::uint64_t serial = 0;      // device and inode together
};

// What `path` leads to, links followed. 0, or -1 with errno set (ENOENT when
// nothing is there, with the type none).
int host_native_status(const char* path, host_file_status* status);

// True when the last part of `path` is a symbolic link.
bool host_native_is_link(const char* path);

// True when both paths lead to one existing file.
bool host_native_same_file(const char* a, const char* b);

// `path` made absolute, with every link and "." and ".." resolved as far as
// the path exists. Empty, with errno set, when that cannot be done.
std::string host_native_full_path(const std::string& path);

// The folder part of `path` ("" for a bare name, "/" for a name at the root).
std::string host_native_folder(const std::string& path);

// `name` in `folder` ("" stands for the current folder).
std::string host_native_join(const std::string& folder, const std::string& name);

// Makes the folder `path` (mode 0777 less the umask) unless a folder is there
// already. 0, or -1 with errno set.
int host_native_make_folder(const char* path);

// Bytes in the file of an open handle, or -1.
std::int64_t host_handle_size(int handle);

}  // namespace kesta
