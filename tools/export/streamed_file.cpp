#include "export/streamed_file.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "build/db_source.h"
#include "platform/host_durable_files.h"
#include "platform/host_files.h"

namespace kesta::dbtool {

namespace fs = std::filesystem;

namespace {

// Where the file named `target` is: the file a symbolic link leads to.
fs::path resolved(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
  fs::path real = fs::weakly_canonical(target, ec);
  if (ec) throw source_error("cannot write " + target.string() + ": " + ec.message());
  return real;
}

}  // namespace

streamed_file::streamed_file(const fs::path& target) : target_(resolved(target)), shown_(target) {
  std::error_code ec;
  fs::file_status status = fs::status(target_, ec);
  if (!ec && fs::exists(status)) {
    if (!fs::is_regular_file(status)) throw source_error("cannot write " + shown_.string() + ": not a plain file");
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
      throw source_error("cannot write " + shown_.string() + ": the file is read-only");
  }
  static std::random_device random;
  for (int attempt = 0;; ++attempt) {
    temporary_ = target_.parent_path() / ("." + target_.filename().string() + ".new-" + std::to_string(random()));
    handle_ = host_create_new(temporary_.c_str(), false);
    if (handle_ >= 0) return;
    if (errno != EEXIST || attempt >= 100) {
      int error = errno;
      temporary_.clear();
      fail(error);
    }
  }
}

streamed_file::~streamed_file() {
  if (handle_ >= 0) (void)host_close(handle_);
  if (!temporary_.empty()) (void)host_remove_new(temporary_.c_str());
}

void streamed_file::fail(int error) {
  throw source_error("cannot write " + shown_.string() + ": " + std::strerror(error));
}

void streamed_file::write(const char* bytes, std::size_t count) {
  while (count > 0) {
    unsigned piece = static_cast<unsigned>(std::min<std::size_t>(count, 1 << 20));
    int put = host_write(handle_, bytes, piece);
    if (put <= 0) fail(put == 0 ? ENOSPC : errno);
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
}

void streamed_file::commit() {
  if (host_sync(handle_) != 0) fail(errno);
  int closed = host_close(handle_);
  handle_ = -1;
  if (closed != 0) fail(errno);
  if (host_rename_durably(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();
}

}  // namespace kesta::dbtool
