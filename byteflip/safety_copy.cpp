#include "safety_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/reporting.h"
#include "platform/host_durable_files.h"
#include "platform/host_files.h"

namespace kesta {

namespace {

constexpr char COPY_SUFFIX[] = ".before-byteflip";

// A name as the user can paste it into a shell command: in single quotes
// unless it is made only of characters that need none.
std::string shell_word(const std::string& name) {
  bool plain = !name.empty() && name.find_first_not_of(
                                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+,:@%=") ==
                                    std::string::npos;
  if (plain) return name;
  std::string word = "'";
  for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

std::string safety_copy_name(const char* name) {
  // Beside the file itself, whichever name leads to it: a run through a
  // symbolic link and one through the file's own name find the same copy.
  std::string file;
  if (!host_resolve_final_link(name, &file)) file = name;
  return file + COPY_SUFFIX;
}

void refuse_leftover_copy(const char* name) {
  std::string copy = safety_copy_name(name);
  if (host_access(copy.c_str(), HOST_F_OK) != 0) return;
  std::string quoted_copy = shell_word(copy), quoted_name = shell_word(name);
  std::fprintf(stderr,
               "A safety copy of %s from a conversion that did not finish exists: %s\n"
               "It holds the file as it was before that conversion. To restore it:\n"
               "\tcp %s %s && rm %s\n"
               "If %s is known to be good, remove the copy instead. Then run byteflip again.\n",
               name, copy.c_str(), quoted_copy.c_str(), quoted_name.c_str(), quoted_copy.c_str(), name);
  terminate(1);
}

void announce_safety_copy(const char* name) {
  std::fprintf(stderr, "Until the conversion is complete, a copy of %s is kept as\n\t%s\n\n", name,
               safety_copy_name(name).c_str());
}

void make_safety_copy(const char* name) {
  std::string copy = safety_copy_name(name);
  if (host_copy_durably(name, copy.c_str()) == 0) return;
  int cause = errno;
  std::fprintf(stderr, "Cannot make the safety copy %s: %s\n%s was not modified.\n", copy.c_str(),
               std::strerror(cause), name);
  terminate(1);
}

void flush_converted(const char* name, int database_handle) {
  if (host_sync(database_handle) == 0) return;
  int cause = errno;
  std::fprintf(stderr, "Cannot flush %s to disk: %s\nThe safety copy %s is kept.\n", name, std::strerror(cause),
               safety_copy_name(name).c_str());
  terminate(1);
}

void remove_safety_copy(const char* name) {
  std::string copy = safety_copy_name(name);
  if (host_remove_durably(copy.c_str()) == 0) return;
  int cause = errno;
  if (host_access(copy.c_str(), HOST_F_OK) != 0) return;   // gone; only its folder was not synced
  // The next run would take a copy left here for the sign of a conversion
  // that did not finish: say now that it did.
  std::fprintf(stderr, "Cannot remove the safety copy %s: %s\n%s is converted; remove the copy.\n",
               copy.c_str(), std::strerror(cause), name);
  terminate(1);
}

}  // namespace kesta
