// Temporary files, sync, renames: a reader never meets half a database, nor
// a database beside another one's companions.
#include "build/file_replace.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "build/db_source.h"
#include "build/held_files.h"
#include "build/replace_marker.h"
#include "build/replace_targets.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

namespace {

[[noreturn]] void cannot_write(const std::string& path, int error) {
  throw source_error("cannot write " + path + ": " + std::strerror(error));
}

// Writes all of `bytes`; 0, or the errno of the failure.
constexpr std::size_t WRITE_PIECE = 1 << 20;

int write_bytes(int handle, const std::uint8_t* bytes, std::uint64_t count) {
  std::uint64_t done = 0;
  while (done < count) {
    auto piece = static_cast<unsigned>(std::min<std::uint64_t>(count - done, WRITE_PIECE));
    int put = host_write(handle, bytes + done, piece);
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<std::uint64_t>(put);
  }
  return 0;
}

// Writes the file's bytes, then its zeros: reserved in one go where the
// file system can, else written a piece at a time; 0, or the errno of the
// failure.
int write_all(int handle, const built_file& file) {
  int error = write_bytes(handle, file.bytes.data(), file.bytes.size());
  if (error != 0 || file.zeros == 0) return error;
  int reserved = host_reserve_zeros(handle, static_cast<long long>(file.bytes.size()),
                                    static_cast<long long>(file.zeros));
  if (reserved < 0) return errno;
  if (reserved > 0) {
    if (file.between_pieces) file.between_pieces();
    return 0;
  }
  static const std::vector<std::uint8_t> zero_piece(WRITE_PIECE, 0);
  for (std::uint64_t left = file.zeros; left > 0;) {
    std::uint64_t piece = std::min<std::uint64_t>(left, WRITE_PIECE);
    if ((error = write_bytes(handle, zero_piece.data(), piece)) != 0) return error;
    left -= piece;
    if (file.between_pieces) file.between_pieces();
  }
  return 0;
}

// Fills the held temporary file of `file`, with the mode, owner and group of
// the file it replaces, and puts it on the disk.
void fill_temporary(const built_file& file, const write_target& target, const held_file& temp) {
  int error = write_all(temp.handle(), file);
  if (error == 0 && target.exists && !file.owner_only &&
      host_take_mode_and_owner(temp.handle(), target.path.c_str()) != 0)
    error = errno;
  if (error == 0 && host_sync(temp.handle()) != 0) error = errno;
  if (error != 0) cannot_write(file.path, error);
}

// A device or a pipe cannot be replaced; it is written as it stands, and
// left there whatever happens.
void write_in_place(const built_file& file, const std::string& target) {
  int handle = host_open_existing(target.c_str());
  if (handle < 0) cannot_write(file.path, errno);
  int error = write_all(handle, file);
  if (host_close(handle) != 0 && error == 0) error = errno;
  if (error != 0) cannot_write(file.path, error);
}

// The files of a set that are renamed, the companions first and the
// database last, with their temporary files.
struct renamed_file {
  const built_file* file;
  write_target target;
  held_file temp;
};

std::string role_of(const built_file& file, bool database) {
  return database ? std::string("database") : file_name_of(file.path);
}

}  // namespace

void replace_files(const std::vector<built_file>& files, const std::function<void()>& before_rename) {
  if (files.empty()) return;
  std::vector<write_target> targets;
  for (const auto& file : files) targets.push_back(target_of(file.path, file.chosen));
  std::string mend = mend_replaced_files(files.front().path);
  if (!mend.empty()) throw source_error("cannot write " + files.front().path + ": " + mend);

  std::vector<renamed_file> renamed;
  try {
    for (std::size_t i = files.size(); i-- > 0;) {
      if (targets[i].in_place) continue;
      renamed.push_back({&files[i], targets[i],
                         create_temporary(targets[i].path, files[i].path, files[i].owner_only)});
      fill_temporary(files[i], targets[i], renamed.back().temp);
    }
    for (std::size_t i = 0; i < files.size(); ++i)
      if (targets[i].in_place) write_in_place(files[i], targets[i].path);
    // It may stop the writer by throwing: nothing is renamed then.
    if (before_rename) before_rename();
  } catch (...) {
    for (const auto& r : renamed) (void)host_remove_new(r.temp.path().c_str());
    throw;
  }

  const std::string& reported = files.front().path;
  if (renamed.size() == 1) {   // one rename: whole at once
    renamed_file& r = renamed.front();
    if (host_rename_durably(r.temp.path().c_str(), r.target.path.c_str()) == 0) return;
    int error = errno;
    (void)host_remove_new(r.temp.path().c_str());
    cannot_write(r.file->path, error);
  }
  if (renamed.empty()) return;

  // The set: a marker first, a second name for each old companion, then
  // the renames, the database's last.
  std::vector<set_member> members;
  for (const auto& r : renamed) {
    set_member m{role_of(*r.file, r.file == &files.front()), r.target.path, r.temp.path(), {}};
    if (m.role != "database" && r.target.exists) {
      std::string digits = file_name_of(r.temp.path()).substr(temporary_prefix(r.target.path).size());
      m.backup = host_native_join(host_native_folder(r.target.path), "." + file_name_of(r.target.path) + ".old-" + digits);
    }
    members.push_back(m);
  }
  auto give_up = [&](const std::string& path, int error) {
    for (const auto& m : members) (void)host_remove_new(m.temp.c_str());
    cannot_write(path, error);
  };
  held_file marker;
  try {
    marker = write_marker(members, reported);
  } catch (...) {
    for (const auto& m : members) (void)host_remove_new(m.temp.c_str());
    throw;
  }
  for (const auto& m : members) {
    if (m.backup.empty() || host_link_durably(m.target.c_str(), m.backup.c_str()) == 0) continue;
    int error = errno;
    undo_set(members);
    (void)host_remove_new(marker.path().c_str());
    give_up(m.target, error);
  }
  for (std::size_t i = 0; i < renamed.size(); ++i) {
    if (host_rename_durably(members[i].temp.c_str(), members[i].target.c_str()) == 0) continue;
    int error = errno;
    // The old companions back; should that fail, the marker stays for the
    // next run to finish.
    if (undo_set(members)) (void)host_remove_new(marker.path().c_str());
    cannot_write(renamed[i].file->path, error);
  }
  // The set is in place; what is left of it here the next run removes.
  if (finish_set(members) && host_remove_new(marker.path().c_str()) == 0)
    (void)host_sync_directory(marker.path().c_str());
}

}  // namespace kesta::dbtool
