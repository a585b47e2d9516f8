// Names, folders and status: what a name leads to, the access test, serial
// numbers, the read-only attribute, free space, removing a file, making and
// listing folders, and the forms of a path.
//
// Functions named host_native_* (and those that say "host path") take host
// paths as they stand, as our own tools receive them (Linux paths, where "\"
// and "X:" are parts of names); the others take the system's paths, drive
// letters and all (see host_paths.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesta {

// Access test modes.
constexpr int HOST_F_OK = 0;
constexpr int HOST_W_OK = 2;
constexpr int HOST_R_OK = 4;

// Access test: exists (0), writable (2), readable (4), both (6). 0 or -1.
int host_access(const char* path, int mode);

// Whether `path` leads to a file: 1 it does, 0 it does not (nothing of that
// name, or a part of the path that is no folder), -1 it cannot be told
// (errno says why), for a caller to whom the difference matters.
int host_name_exists(const char* path);

// File serial number (device and inode together) of a path or a handle.
// Returns 0 and fills `serial`, or -1.
int host_file_serial(const char* path, std::uint64_t* serial);
int host_handle_serial(int handle, std::uint64_t* serial);

// Bytes free for this program on the file system that holds `path` (for
// root, the file system's reserve counts too). 0 and `bytes` filled, or -1.
int host_free_space(const char* path, long long* bytes);

// Bytes of disk that the file open on `handle` takes (its blocks: less than
// its size for a file with holes), or -1.
long long host_allocated_bytes(int handle);

// The first byte at or after `from` of the file open on `handle` that is
// not in a hole; -1 when only a hole lies from there to the end. Where the
// file system cannot tell (or the call fails), `from`: everything is data.
long long host_next_data(int handle, long long from);

// True when `path` leads to a plain file (not a folder, pipe or device).
bool host_is_plain_file(const char* path);

// The same for an open handle.
bool host_handle_is_plain_file(int handle);

// When the last part of `path` is a symbolic link: true, and in `resolved`
// the host path of the file it leads to, every link resolved. False for a
// path that is no link (or leads nowhere).
bool host_resolve_final_link(const char* path, std::string* resolved);

// Removes the owner-write bit (or gives it back): the read-only attribute.
int host_set_read_only(const char* path, bool read_only);

// Removes a file; 0 or -1.
int host_remove(const char* path);

// Host paths as they stand.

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

// True when something has the name `host_path` (a symbolic link counts as
// itself, wherever it points).
bool host_name_taken(const char* host_path);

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

// The names in the folder `dir` that begin with `prefix`, in no order;
// none when the folder cannot be read.
std::vector<std::string> host_names_with_prefix(const char* dir, const std::string& prefix);

// The host folder of the running program's executable, every link resolved
// ("/usr/bin" for /usr/bin/ATLOOK); empty when the host cannot say.
std::string host_program_dir();

}  // namespace kesta
