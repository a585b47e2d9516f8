// Temporary file, sync, rename: a reader never meets half a database.
#include "build/file_replace.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "build/db_source.h"
#include "platform/host_durable_files.h"
#include "platform/host_files.h"
#include "platform/host_native_files.h"

namespace kesta::dbtool {

namespace {

[[noreturn]] void cannot_write(const std::string& path, int error) {
  throw source_error("cannot write " + path + ": " + std::strerror(error));
}

// A name beside the target that no other writer picks: the target's name
// behind a dot (hidden from listings) and random digits.
std::string temporary_beside(const std::string& target) {
  static std::random_device random;
  std::string folder = host_native_folder(target);
  std::string name = target.substr(target.find_last_of('/') == std::string::npos ? 0 : target.find_last_of('/') + 1);
  return host_native_join(folder, "." + name + ".new-" + std::to_string(random()));
}

// Writes all of `bytes`; 0, or the errno of the failure.
int write_all(int handle, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1 << 20);
    int put = host_write(handle, bytes.data() + done, static_cast<unsigned>(piece));
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Creates and fills one temporary file beside `target`; returns its path.
std::string write_temporary(const built_file& file, const std::string& target) {
  for (int attempt = 0;; ++attempt) {
    std::string temp = temporary_beside(target);
    int handle = host_create_new(temp.c_str(), file.owner_only);
    if (handle < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      cannot_write(file.path, errno);
    }
    int error = write_all(handle, file.bytes);
    if (error == 0 && host_sync(handle) != 0) error = errno;
    if (host_close(handle) != 0 && error == 0) error = errno;
    if (error != 0) {
      (void)host_remove_new(temp.c_str());
      cannot_write(file.path, error);
    }
    return temp;
  }
}

// A device or a pipe cannot be replaced; it is written as it stands, and
// left there whatever happens.
void write_in_place(const built_file& file, const std::string& target) {
  int handle = host_open_existing(target.c_str());
  if (handle < 0) cannot_write(file.path, errno);
  int error = write_all(handle, file.bytes);
  if (host_close(handle) != 0 && error == 0) error = errno;
  if (error != 0) cannot_write(file.path, error);
}

// What stands at a path to write: a symbolic link keeps pointing where it
// did, and the file there is replaced. A read-only file is not replaced, as
// no program of the system writes one.
struct write_target {
  std::string path;
  bool in_place = false;   // neither missing, nor a plain file, nor a folder
};

write_target target_of(const built_file& file) {
  write_target target{file.path};
  if (host_native_is_link(file.path.c_str())) {
    target.path = host_native_full_path(file.path);
    if (target.path.empty()) cannot_write(file.path, errno);
  }
  host_file_status status;
  if (host_native_status(target.path.c_str(), &status) != 0) return target;
  if (status.type == host_file_type::plain && !status.owner_writable)
    throw source_error("cannot write " + file.path + ": the file is read-only");
  target.in_place = status.type == host_file_type::other;
  return target;
}

}  // namespace

void replace_files(const std::vector<built_file>& files, const std::function<void()>& before_rename) {
  std::vector<write_target> targets;
  std::vector<std::string> temps(files.size());
  for (const auto& file : files) targets.push_back(target_of(file));
  auto remove_temps = [&] {
    for (const auto& t : temps)
      if (!t.empty()) (void)host_remove_new(t.c_str());
  };
  try {
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!targets[i].in_place) temps[i] = write_temporary(files[i], targets[i].path);
    for (std::size_t i = 0; i < files.size(); ++i)
      if (targets[i].in_place) write_in_place(files[i], targets[i].path);
  } catch (...) {
    remove_temps();
    throw;
  }
  if (before_rename) before_rename();
  // Companions first: the database itself is the sign that the build is done.
  for (std::size_t i = files.size(); i-- > 0;) {
    if (targets[i].in_place) continue;
    if (host_rename_durably(temps[i].c_str(), targets[i].path.c_str()) == 0) {
      temps[i].clear();
      continue;
    }
    int error = errno;
    remove_temps();
    cannot_write(files[i].path, error);
  }
}

}  // namespace kesta::dbtool
