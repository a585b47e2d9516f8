// provide_dictionary.
#include "dictionary_copy.h"

#include <cerrno>
#include <cstring>

#include "core/installation_data.h"
#include "core/search_path.h"
#include "menu_settings.h"
#include "platform/host_chosen_names.h"
#include "platform/host_durable_files.h"
#include "platform/host_environment.h"
#include "platform/host_names.h"

namespace kesta {
namespace {

constexpr char DICTIONARY_NAME[] = "kesta.db";

// `candidate` (a path of the system) with its last part as the system finds
// its names (KESTA.DB from a DOS disk); empty when two differ only in case.
std::string as_found(const std::string& candidate) {
  std::string host = host_find_chosen_system(candidate.c_str());
  if (host.empty()) return errno == HOST_CHOSEN_AMBIGUOUS ? std::string() : candidate;
  std::size_t cut = candidate.find_last_of("\\/");
  std::size_t host_cut = host.rfind('/');
  return candidate.substr(0, cut == std::string::npos ? 0 : cut + 1) +
         host.substr(host_cut == std::string::npos ? 0 : host_cut + 1);
}

bool dictionary_found() {
  for (const char* next = path_next("$DBPATH:", DICTIONARY_NAME); next != nullptr;
       next = path_next(nullptr, DICTIONARY_NAME)) {
    if (*next == '\0') continue;
    std::string found = as_found(next);
    if (!found.empty() && host_access(found.c_str(), HOST_R_OK | HOST_W_OK) == 0) return true;
  }
  return false;
}

}  // namespace

bool provide_dictionary(std::string& problem) {
  if (dictionary_found()) return true;
  std::string dir = database_dir_from_env();
  std::string target = dir + DICTIONARY_NAME;
  const char* dbpath = host_environment("DBPATH");
  std::string where = dir.empty() ? std::string("the current directory") : std::string(dbpath);
  std::string found = as_found(target);
  if (found.empty()) {
    problem = "kesta.db in " + where + ": " + host_chosen_refusal_text(HOST_CHOSEN_AMBIGUOUS);
    return false;
  }
  if (host_access(found.c_str(), HOST_F_OK) == 0) {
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
  // The copy has its name only once it is whole and on the disk, and never
  // takes the name of a kesta.db that appeared meanwhile: a kill or a full
  // disk leaves no part of a dictionary that every later start would use.
  // The mode is the installation's less the umask: in a folder shared by a
  // group, the others of the group can read and write it too, as they must.
  if (host_copy_durably(source.c_str(), target.c_str(), nullptr, HOST_COPY_MODE_LESS_UMASK) == 0) return true;
  int error = errno;
  // Another zet started at the same time made it first: that copy is whole
  // (it has its name only then) and is the one to use.
  if (error == EEXIST && dictionary_found()) return true;
  problem = "no kesta.db in " + where + ", and " + source + " cannot be copied there: " +
            std::strerror(error);
  errno = error;
  return false;
}

}  // namespace kesta
