#include <string>

#include "platform/host_names.h"
#include "reindex/reindex.h"

namespace kesta {

namespace {

// The last part of a path, after "/" or "\", is exactly kesta.db.
bool ends_in_dictionary(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return path.compare(cut == std::string::npos ? 0 : cut + 1, std::string::npos, "kesta.db") == 0;
}

}  // namespace

bool names_dictionary_database(const std::string& name) {
  std::string target;
  return ends_in_dictionary(name) || (host_resolve_final_link(name.c_str(), &target) && ends_in_dictionary(target));
}

}  // namespace kesta
