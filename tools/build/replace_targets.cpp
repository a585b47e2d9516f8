#include "build/replace_targets.h"

#include <system_error>

#include "build/db_source.h"

namespace kesta::dbtool {

write_target target_of(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  write_target target{path};
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    target.path = fs::weakly_canonical(path, ec);
    if (ec) throw source_error("cannot write " + path.string() + ": " + ec.message());
  }
  fs::file_status status = fs::status(target.path, ec);
  if (ec) return target;
  target.exists = fs::exists(status);
  if (fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
    throw source_error("cannot write " + path.string() + ": the file is read-only");
  target.in_place = target.exists && !fs::is_regular_file(status) && !fs::is_directory(status);
  return target;
}

std::filesystem::path replaced_path(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

}  // namespace kesta::dbtool
