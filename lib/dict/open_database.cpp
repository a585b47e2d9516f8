/*
 * Resolves the requested name to a file along the search path and leaves its handle in the global
 * dictionary. The name goes into dict.db_name first, DBNAME may then replace it there, and the
 * failure messages print that buffer. A wish for a shared lock waits in a file-level variable, so
 * db_open_lock_shared must run before the first open.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "core/reporting.h"
#include "core/search_path.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "platform/host_durable_files.h"
#include "platform/host_environment.h"
#include "platform/host_handles.h"

namespace kesta {

namespace {

constexpr std::size_t DBNAME_MAX = 13;
constexpr const char DICTIONARY_DB[] = "kesta.db";

struct lock_wish {
  bool shared = false;
  db_lock_refusal refused = nullptr;
};
lock_wish lock_wanted;

constexpr char IN_USE[] = "another program is using it";

// Takes the reader's lock on the open database, or ends the program.
void lock_for_reading(int handle) {
  host_lock_result taken = host_lock(handle, host_lock_kind::shared);
  if (taken == host_lock_result::taken) return;
  std::string reason = taken == host_lock_result::held_elsewhere
                           ? std::string(IN_USE)
                           : std::string("it cannot be locked: ") + std::strerror(errno);
  // Should the callback return after all, dbherr below still ends the program.
  if (lock_wanted.refused != nullptr) lock_wanted.refused(dict.db_name, reason.c_str());
  std::string notes = "Data base file ";
  notes += dict.db_name;
  notes += " cannot be read now: " + reason;
  dbherr(notes.c_str());
}

[[noreturn]] void invalid_name(const char* name) {
  std::string notes = "Invalid data base name : ";
  notes += name;
  dbherr(notes.c_str());
}

}  // namespace

void db_open_lock_shared(db_lock_refusal refused) {
  lock_wanted.shared = true;
  lock_wanted.refused = refused;
}

int dbname_from_env(char* buffer) {
  const char* value = host_environment("DBNAME");
  if (value == nullptr || value[0] == '\0') return 0;
  std::size_t length = std::strlen(value);
  if (length > DBNAME_MAX) return -1;
  std::memcpy(buffer, value, length + 1);
  // A value with a backslash is copied before the -1, so the caller's message shows the rejected
  // name.
  return std::strchr(value, '\\') != nullptr ? -1 : 0;
}

int open_database(const char* name, bool long_name_allowed) {
  // db_name holds 15 characters; a longer name is the one we open only when
  // the caller allows it, and then only the printed name is cut.
  std::size_t length = std::strlen(name);
  if (length >= DB_NAME_SIZE && !long_name_allowed) invalid_name(name);
  std::size_t kept = length < DB_NAME_SIZE ? length : DB_NAME_SIZE - 1;
  std::memcpy(dict.db_name, name, kept);
  dict.db_name[kept] = '\0';
  // Compares the full name, not the cut one; an exact match skips DBNAME, which therefore cannot
  // redirect the dictionary.
  bool is_dictionary = std::strcmp(name, DICTIONARY_DB) == 0;
  std::string opened = name;
  if (!is_dictionary) {
    if (dbname_from_env(dict.db_name) == -1) invalid_name(dict.db_name);
    const char* from_env = host_environment("DBNAME");
    // With DBNAME unset or empty, `opened` keeps the full name: one of 20 characters is opened
    // whole though db_name holds its first 15.
    if (from_env != nullptr && from_env[0] != '\0') opened = dict.db_name;
  }

  int handle = path_open("$DBPATH:", opened.c_str(), HOST_O_RDWR, OPEN_BINARY);
  if (handle == -1) {
    std::string notes = "Unable to open data base file : ";
    notes += dict.db_name;
    std::string refused = path_refusal(errno);
    if (!refused.empty()) notes += "; " + refused;
    dbherr(notes.c_str());
  }
  // Locks before volume_handles[0] is set, the handle db_read_at uses, so the loaders read under
  // the lock.
  if (lock_wanted.shared) lock_for_reading(handle);
  dict.volume_handles[0] = handle;
  return is_dictionary ? 1 : 0;
}

}  // namespace kesta
