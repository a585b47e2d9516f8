#include "environment_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/reporting.h"
#include "dict/dictionary.h"
#include "platform/host_environment.h"
#include "platform/host_names.h"

namespace kesta {

namespace {

constexpr std::size_t PATH_LIMIT = 255;     // the composed path holds 255 characters
constexpr std::size_t DBNAME_LIMIT = 13;

// The two lines, and after them `why` when there is more to say.
[[noreturn]] void mismatch(const char* name, const std::string& why = "") {
  std::fprintf(stderr,
               "The DBPATH and/or DBNAME environment variable(s) are set and specify a file\n"
               "that is not %s or is not linked to %s\n%s",
               name, name, why.c_str());
  terminate(1);
}

// DBNAME as the database open takes it: unset and empty are the same.
const char* dbname_value() {
  const char* value = host_environment("DBNAME");
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

int same_file(const char* first, const char* second) {
  std::uint64_t a = 0, b = 0;
  if (host_file_serial(first, &a) != 0 || host_file_serial(second, &b) != 0) return 0;
  return a == b ? 1 : 0;
}

void environment_check(const char* name) {
  const char* a = dbname_value();
  const char* p = host_environment("DBPATH");
  if (a == nullptr && p == nullptr) return;
  // A name the database open would refuse can never be this file; one that
  // is only too long is better left unset, since the file is named here.
  if (a != nullptr && std::strlen(a) > DBNAME_LIMIT) {
    std::size_t length = std::strlen(a);
    std::fprintf(stderr,
                 "DBNAME is set to %.64s%s, which has %zu characters: a data base name has at most %zu.\n"
                 "Unset DBNAME: byteflip opens the file by the name it is given.\n",
                 a, length > 64 ? "..." : "", length, DBNAME_LIMIT);
    terminate(1);
  }
  if (a != nullptr && std::strchr(a, '\\') != nullptr) mismatch(name);
  std::string path;
  const char* leaf = a != nullptr ? a : name;
  if (p != nullptr && p[0] != '\0') {
    path = std::string(p) + "\\" + leaf;
  } else {
    // An empty DBPATH is the current directory, as the search path takes it.
    path = leaf;
  }
  // The open would pass over such a path and look elsewhere: say why the
  // file is not taken, which the two lines alone would not.
  if (path.size() > PATH_LIMIT)
    mismatch(name, "(together they make a path of " + std::to_string(path.size()) +
                       " characters; the data base open takes at most " + std::to_string(PATH_LIMIT) + ").\n");
  if (same_file(path.c_str(), name) == 0) mismatch(name);
}

const char* database_open_name(const char* name) {
  const char* a = dbname_value();
  if (a != nullptr) return a;
  // Along "$DBPATH:" with DBPATH set the path was measured above; without
  // it the name is the path.
  const char* p = host_environment("DBPATH");
  if ((p == nullptr || p[0] == '\0') && std::strlen(name) > PATH_LIMIT) {
    std::fprintf(stderr,
                 "%s is too long a name for the data base open (at most %zu characters):\n"
                 "use a shorter name, or a link with one.\n",
                 name, PATH_LIMIT);
    terminate(1);
  }
  return name;
}

}  // namespace kesta
