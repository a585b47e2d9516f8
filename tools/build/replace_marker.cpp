// The marker of a set of files being replaced: written, read back, undone.
#include "build/replace_marker.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "build/db_source.h"
#include "build/replace_targets.h"
#include "platform/host_chosen_names.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

namespace {

constexpr char FIRST_LINE[] = "kesta replacing 1";
constexpr char LAST_LINE[] = "end";
constexpr unsigned MARKER_LIMIT = 4096;   // three short lines and two more
const char* const COMPANIONS[] = {"upasswd", "field.idx"};

std::string marker_of(const std::string& database_target) {
  return host_native_join(host_native_folder(database_target), "." + file_name_of(database_target) + ".replacing");
}

std::string reason() { return std::strerror(errno); }

// The files of the set of the database named `database`, as a writer finds them.
std::string member_target(const std::string& database, const std::string& role) {
  return replaced_path(role == "database" ? database : host_native_join(host_native_folder(database), role));
}

// The marker's members, each checked against the files it may name: the set
// of `database` only, and hidden names beside them of the writer's own form.
// False for a marker that is not whole (a kill before it was on the disk:
// then no rename was made).
bool parse_marker(const std::string& text, const std::string& database, std::vector<set_member>& members) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != FIRST_LINE) return false;
  bool database_seen = false;
  while (std::getline(lines, line)) {
    if (line == LAST_LINE) return database_seen && !std::getline(lines, line);
    std::istringstream words(line);
    std::string role, temp, backup, extra;
    if (!(words >> role >> temp >> backup) || (words >> extra) || database_seen) return false;
    bool known = role == "database";
    for (const char* companion : COMPANIONS) known = known || role == companion;
    if (!known) return false;
    set_member m{role, member_target(database, role), {}, {}};
    if (!is_temporary_of(m.target, temp)) return false;
    m.temp = host_native_join(host_native_folder(m.target), temp);
    if (backup != "-") {
      if (role == "database" || !is_temporary_of(m.target, backup, ".old-")) return false;
      m.backup = host_native_join(host_native_folder(m.target), backup);
    }
    database_seen = role == "database";
    members.push_back(m);
  }
  return false;
}

void remove_quietly(const std::string& path) { (void)host_remove_new(path.c_str()); }

// Removed, and its directory on the disk: 0 or -1.
int remove_durably(const std::string& path) {
  if (host_remove_new(path.c_str()) != 0) return -1;
  (void)host_sync_directory(path.c_str());
  return 0;
}

}  // namespace

held_file write_marker(const std::vector<set_member>& members, const std::string& reported) {
  const set_member& database = members.back();
  held_file marker = create_held_at(marker_of(database.target));
  if (!marker.is_open()) {
    if (errno == EEXIST)
      throw source_error("cannot write " + reported + ": another program is replacing it");
    throw source_error("cannot write " + reported + ": " + reason());
  }
  std::string text = std::string(FIRST_LINE) + "\n";
  for (const set_member& m : members)
    text += m.role + " " + file_name_of(m.temp) + " " + (m.backup.empty() ? std::string("-") : file_name_of(m.backup)) +
            "\n";
  text += std::string(LAST_LINE) + "\n";
  int put = host_write(marker.handle(), text.data(), static_cast<unsigned>(text.size()));
  if (put != static_cast<int>(text.size()) || host_sync(marker.handle()) != 0 ||
      host_sync_directory(marker.path().c_str()) != 0) {
    if (put >= 0 && put != static_cast<int>(text.size())) errno = ENOSPC;
    std::string why = reason();
    remove_quietly(marker.path());
    throw source_error("cannot write " + reported + ": " + why);
  }
  return marker;
}

bool undo_set(const std::vector<set_member>& members) {
  bool whole = true;
  int error = 0;
  // The companions first: while the database's temporary file is there, a
  // run after a kill here still knows the set was not complete.
  for (const set_member& m : members) {
    if (m.role == "database") continue;
    if (host_name_taken(m.temp.c_str())) {   // never renamed
      remove_quietly(m.temp);
      if (!m.backup.empty()) remove_quietly(m.backup);
    } else if (!m.backup.empty()) {
      // Renamed: the old file back. A second name that is gone was put back
      // already by a run before.
      if (host_name_taken(m.backup.c_str()) && host_rename_durably(m.backup.c_str(), m.target.c_str()) != 0) {
        whole = false;
        error = errno;
      }
    } else if (remove_durably(m.target) != 0 && errno != ENOENT) {
      whole = false;
      error = errno;
    }
  }
  if (!whole) {
    errno = error;
    return false;
  }
  for (const set_member& m : members)
    if (m.role == "database") (void)remove_durably(m.temp);
  return true;
}

bool finish_set(const std::vector<set_member>& members) {
  bool all = true;
  for (const set_member& m : members)
    if (!m.backup.empty() && host_remove_new(m.backup.c_str()) != 0 && errno != ENOENT) all = false;
  return all;
}

std::string mend_replaced_files(const std::string& database) {
  std::string database_target = replaced_path(database);
  std::string marker = marker_of(database_target);
  if (host_name_taken(marker.c_str())) {
    // Only a plain file of ours is a marker; another user's link or a FIFO
    // at its name is said as such.
    if (int refusal = host_chosen_refusal(marker))
      return "cannot use " + marker + ": " + host_chosen_refusal_text(refusal) + "; remove it to go on";
    int handle = host_hold_existing(marker.c_str());
    if (handle < 0) {
      if (errno == EAGAIN) return "another program is replacing it";
      return "cannot open " + marker + ", left by a run that was stopped: " + reason();
    }
    held_file held(marker, handle);
    std::string text(MARKER_LIMIT, '\0');
    int got = host_read(handle, text.data(), MARKER_LIMIT);
    if (got < 0) return "cannot read " + marker + ", left by a run that was stopped: " + reason();
    text.resize(static_cast<std::size_t>(got));
    std::vector<set_member> members;
    if (parse_marker(text, database, members)) {
      // The database's own temporary file tells whether the set was complete.
      if (host_name_taken(members.back().temp.c_str())) {
        if (!undo_set(members))
          return "cannot put back the files of a run that was stopped (see " + marker + "): " + reason();
      } else if (!finish_set(members)) {
        return "cannot remove the old files a run that was stopped kept (see " + marker + "): " + reason();
      }
    }
    // A marker that is not whole was stopped before any rename: its
    // temporary files are leftovers like any other.
    if (remove_durably(marker) != 0 && errno != ENOENT)
      return "cannot remove " + marker + ": " + reason();
  }
  clear_leftovers(database_target);
  for (const char* companion : COMPANIONS) clear_leftovers(member_target(database, companion));
  return {};
}

}  // namespace kesta::dbtool
