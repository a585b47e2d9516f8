/*
 * Works out which file a path to write stands for, and refuses those that must not be replaced.
 * target_of follows a link first and judges the file at its end, so its flags tell the writer
 * whether to rename or write in place. replaced_path resolves links likewise but never refuses, so
 * mending looks for markers and temporary files where the writer put them.
 */
#include "build/replace_targets.h"

#include <cerrno>
#include <cstring>

#include "build/db_source.h"
#include "platform/host_chosen_names.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

write_target target_of(const std::string& path, bool chosen) {
  write_target target{path};
  if (int refusal = chosen ? host_chosen_refusal(path) : 0)
    throw source_error("cannot write " + path + ": " + host_chosen_refusal_text(refusal));
  if (host_native_is_link(path.c_str())) {
    target.path = host_native_full_path(path);
    if (target.path.empty()) throw source_error("cannot write " + path + ": " + std::strerror(errno));
  }
  host_file_status status;
  // No status counts as no file: both flags stay false and the writer makes a new one.
  if (host_native_status(target.path.c_str(), &status) != 0) return target;
  target.exists = true;
  if (status.type == host_file_type::plain && !status.owner_writable)
    throw source_error("cannot write " + path + ": the file is read-only");
  target.in_place = status.type == host_file_type::other;
  return target;
}

std::string replaced_path(const std::string& path) {
  if (!host_native_is_link(path.c_str())) return path;
  std::string real = host_native_full_path(path);
  return real.empty() ? path : real;
}

std::string chosen_in(const std::string& folder, const std::string& name) {
  std::string path = host_native_join(folder, name);
  std::string found = host_find_chosen(path);
  if (found.empty()) throw source_error("cannot write " + path + ": " + host_chosen_refusal_text(errno));
  return found;
}

std::string file_name_of(const std::string& path) {
  // "d/a.db" gives "a.db"; a path ending in a slash gives an empty name.
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kesta::dbtool
