// provide_dictionary.
#include "dictionary_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/installation_data.h"
#include "core/search_path.h"
#include "menu_settings.h"
#include "platform/host_files.h"

namespace kesta {
namespace {

constexpr char DICTIONARY_NAME[] = "kesta.db";

bool dictionary_found() {
  for (const char* next = path_next("$DBPATH:", DICTIONARY_NAME); next != nullptr;
       next = path_next(nullptr, DICTIONARY_NAME)) {
    if (*next != '\0' && host_access(next, HOST_R_OK | HOST_W_OK) == 0) return true;
  }
  return false;
}

// Copies byte for byte into a file that did not exist; a copy that fails
// half-way is removed, so no damaged dictionary is left behind. 0, or the
// error number of the step that failed.
int copy_new_file(const std::string& from, const std::string& to) {
  int source = host_open(from.c_str(), HOST_O_RDONLY | HOST_O_BINARY, 0);
  if (source < 0) return errno;
  int target = host_open(to.c_str(), HOST_O_WRONLY | HOST_O_CREAT | HOST_O_EXCL | HOST_O_BINARY,
                         HOST_S_IREAD | HOST_S_IWRITE);
  if (target < 0) {
    int error = errno;
    host_close(source);
    return error;
  }
  int error = 0;
  char block[4096];
  for (;;) {
    int got = host_read(source, block, sizeof block);
    if (got == 0) break;
    if (got < 0 || host_write(target, block, static_cast<unsigned>(got)) != got) {
      error = errno != 0 ? errno : EIO;
      break;
    }
  }
  host_close(source);
  if (host_close(target) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error != 0) host_remove(to.c_str());
  return error;
}

}  // namespace

bool provide_dictionary(std::string& problem) {
  if (dictionary_found()) return true;
  std::string dir = database_dir_from_env();
  std::string target = dir + DICTIONARY_NAME;
  const char* dbpath = std::getenv("DBPATH");
  std::string where = dir.empty() ? std::string("the current directory") : std::string(dbpath);
  if (host_access(target.c_str(), HOST_F_OK) == 0) {
    problem = "kesta.db in " + where + " may not be read and written";
    return false;
  }
  const char* kesta = installation_dir();
  if (kesta == nullptr || *kesta == '\0') {
    problem = "no kesta.db in " + where + ", and KESTA is not set to copy one from";
    return false;
  }
  std::string source = std::string(kesta) + "/" + DICTIONARY_NAME;
  if (host_access(source.c_str(), HOST_R_OK) != 0) {
    problem = "no kesta.db in " + where + ", and " + source + " cannot be read: " +
              std::strerror(errno);
    return false;
  }
  errno = 0;
  int error = copy_new_file(source, target);
  if (error == 0) return true;
  problem = "no kesta.db in " + where + ", and " + source + " cannot be copied there: " +
            std::strerror(error);
  return false;
}

}  // namespace kesta
