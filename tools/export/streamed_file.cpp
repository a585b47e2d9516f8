#include "export/streamed_file.h"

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

// Where the file named `target` is: the file a symbolic link leads to.
std::string resolved(const std::string& target) {
  if (!host_native_is_link(target.c_str())) return target;
  std::string real = host_native_full_path(target);
  if (real.empty()) throw source_error("cannot write " + target + ": " + std::strerror(errno));
  return real;
}

// The last part of a path.
std::string base_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

streamed_file::streamed_file(const std::string& target) : target_(resolved(target)), shown_(target) {
  host_file_status status;
  if (host_native_status(target_.c_str(), &status) == 0) {
    if (status.type != host_file_type::plain) throw source_error("cannot write " + shown_ + ": not a plain file");
    if (!status.owner_writable) throw source_error("cannot write " + shown_ + ": the file is read-only");
  }
  static std::random_device random;
  for (int attempt = 0;; ++attempt) {
    temporary_ = host_native_join(host_native_folder(target_),
                                  "." + base_name(target_) + ".new-" + std::to_string(random()));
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
  throw source_error("cannot write " + shown_ + ": " + std::strerror(error));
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
