/*
 * Streams output into a temporary file and renames it over the target at the end. The order is
 * construct, write, prepare, publish; until publish succeeds the target is untouched and the
 * destructor removes the temporary file.
 */
#include "export/streamed_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "build/db_source.h"
#include "build/replace_targets.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

std::string existing_output_refusal(const std::string& path, bool replace) {
  host_file_status status;
  // The link test also refuses a link whose status cannot be read, such as one that points to
  // nothing.
  if (replace || (host_native_status(path.c_str(), &status) != 0 && !host_native_is_link(path.c_str()))) return {};
  return "cannot write " + path + ": it exists (--replace replaces it)";
}

streamed_file::streamed_file(const std::string& target, bool replace, bool chosen) : shown_(target) {
  // Another user's link or a FIFO at a name of ours is said as such first.
  write_target where = target_of(target, chosen);
  if (std::string refusal = existing_output_refusal(target, replace); !refusal.empty()) throw source_error(refusal);
  target_ = where.path;
  replaces_ = where.exists;
  host_file_status status;
  if (where.exists && host_native_status(target_.c_str(), &status) != 0)
    throw source_error("cannot write " + shown_ + ": " + std::strerror(errno));
  if (where.exists && status.type != host_file_type::plain)
    throw source_error("cannot write " + shown_ + ": it is not a plain file");
  clear_leftovers(target_);
  temp_ = create_temporary(target_, shown_, false);
}

streamed_file::~streamed_file() {
  if (!committed_ && temp_.is_open()) (void)host_remove_new(temp_.path().c_str());
}

void streamed_file::fail(int error) {
  throw source_error("cannot write " + shown_ + ": " + std::strerror(error));
}

void streamed_file::write(const char* bytes, std::size_t count) {
  while (count > 0) {
    // Pieces of at most 1 MiB keep the count within the int that comes back; a short write just
    // goes round again.
    unsigned piece = static_cast<unsigned>(std::min<std::size_t>(count, 1 << 20));
    int put = host_write(temp_.handle(), bytes, piece);
    // A write of 0 bytes sets no errno, so it is reported as a full disk.
    if (put <= 0) fail(put == 0 ? ENOSPC : errno);
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
}

void streamed_file::prepare() {
  if (replaces_ && host_take_mode_and_owner(temp_.handle(), target_.c_str()) != 0) fail(errno);
  // Synced before the rename, so the final name does not come to stand for data still in memory.
  if (host_sync(temp_.handle()) != 0) fail(errno);
}

void streamed_file::publish() {
  if (host_rename_durably(temp_.path().c_str(), target_.c_str()) != 0) fail(errno);
  committed_ = true;
}

}  // namespace kesta::dbtool
