// Temporary files under hidden names, each held by its writer while it runs.
#include "build/held_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "build/db_source.h"
#include "build/replace_targets.h"
#include "platform/host_durable_files.h"
#include "platform/host_environment.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

held_file::~held_file() {
  // A handle of -1 holds nothing. Closing lets the lock go but leaves the file on the disk, so
  // whoever made it must rename or remove it first.
  if (handle_ >= 0) host_close(handle_);
}

held_file::held_file(held_file&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
  // Without this both objects would close the same number, which by then may belong to another
  // open file.
  other.handle_ = -1;
}

held_file& held_file::operator=(held_file&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) host_close(handle_);
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

std::string temporary_prefix(const std::string& target) {
  return "." + file_name_of(target) + ".new-";
}

bool is_temporary_of(const std::string& target, const std::string& name, const char* kind) {
  std::string prefix = "." + file_name_of(target) + kind;
  // The "<=" also refuses a bare prefix. For "/d/a.db", ".a.db.new-42" passes, while ".a.db.new-"
  // and ".a.db.new-4x" do not.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

held_file create_temporary(const std::string& target, const std::string& reported,
                           bool owner_only) {
  for (int attempt = 0;; ++attempt) {
    // Hidden from listings; the digits keep two writers apart.
    std::string digits = std::to_string(static_cast<std::uint32_t>(host_random_number()));
    // The number is unsigned because a minus sign would fail is_temporary_of, and clear_leftovers
    // would then never remove the file. Being in the target's own folder lets a plain rename put
    // it in place.
    std::string temp = host_native_join(host_native_folder(target), temporary_prefix(target) + digits);
    int handle = host_create_held(temp.c_str(), owner_only);
    if (handle >= 0) return held_file(temp, handle);
    // A taken name gets a fresh number, up to 101 tries in all; another error ends the loop at
    // once.
    if (errno == EEXIST && attempt < 100) continue;
    throw source_error("cannot write " + reported + ": " + std::strerror(errno));
  }
}

held_file create_held_at(const std::string& path) {
  int handle = host_create_held(path.c_str(), false);
  return handle >= 0 ? held_file(path, handle) : held_file();
}

void clear_leftovers(const std::string& target) {
  std::string dir = host_native_folder(target);
  // The prefix only narrows the listing; the digit check spares a file such as ".a.db.new-old".
  for (const std::string& name : host_names_with_prefix(dir.empty() ? "." : dir.c_str(), temporary_prefix(target)))
    if (is_temporary_of(target, name)) (void)host_remove_unheld(host_native_join(dir, name).c_str());
}

}  // namespace kesta::dbtool
