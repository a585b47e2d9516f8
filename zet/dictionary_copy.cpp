// provide_dictionary.
#include "dictionary_copy.h"

#include <cstdlib>
#include <string>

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
// half-way is removed, so no damaged dictionary is left behind.
bool copy_new_file(const std::string& from, const std::string& to) {
  int source = host_open(from.c_str(), HOST_O_RDONLY | HOST_O_BINARY, 0);
  if (source < 0) return false;
  int target = host_open(to.c_str(), HOST_O_WRONLY | HOST_O_CREAT | HOST_O_EXCL | HOST_O_BINARY,
                         HOST_S_IREAD | HOST_S_IWRITE);
  if (target < 0) {
    host_close(source);
    return false;
  }
  bool good = true;
  char block[4096];
  for (;;) {
    int got = host_read(source, block, sizeof block);
    if (got == 0) break;
    if (got < 0 || host_write(target, block, static_cast<unsigned>(got)) != got) {
      good = false;
      break;
    }
  }
  host_close(source);
  if (host_close(target) != 0) good = false;
  if (!good) host_remove(to.c_str());
  return good;
}

}  // namespace

void provide_dictionary() {
  if (dictionary_found()) return;
  const char* kesta = std::getenv("KESTA");
  if (kesta == nullptr || *kesta == '\0') return;
  copy_new_file(std::string(kesta) + "/" + DICTIONARY_NAME,
                database_dir_from_env() + DICTIONARY_NAME);
}

}  // namespace kesta
