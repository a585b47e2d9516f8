#include "reindex/conversion_copy.h"

#include <cerrno>
#include <cstring>

#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"

namespace kesta {

namespace {

constexpr char COPY_SUFFIX[] = ".before-byteflip";

}  // namespace

std::string conversion_copy_name(const std::string& name) {
  std::string file;
  if (!host_resolve_final_link(name.c_str(), &file)) file = name;
  return file + COPY_SUFFIX;
}

std::string shell_word(const std::string& name) {
  bool plain = !name.empty() && name.find_first_not_of(
                                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+,:@%=") ==
                                    std::string::npos;
  if (plain) return name;
  std::string word = "'";
  for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string restore_command(const std::string& name, const std::string& copy) {
  return "cp " + shell_word(copy) + " " + shell_word(name) + " && rm " + shell_word(copy);
}

// A table rebuilt from half-converted records is no table, and a user told
// "rebuilt" might delete the copy that holds the file as it was.
std::string unfinished_conversion(const std::string& file, int handle, const std::string& rebuild) {
  const std::string copy = conversion_copy_name(file);
  if (host_access(copy.c_str(), HOST_F_OK) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return "cannot tell whether byteflip's safety copy " + copy + " is there: " + std::strerror(errno) +
           " (nothing was written)";
  }
  if (host_lock(handle, host_lock_kind::exclusive) == host_lock_result::held_elsewhere) return {};
  return file + ": a conversion by byteflip did not finish: its safety copy " + copy + " is still there,\n" +
         "and " + file + " may be half converted (nothing was written). The copy holds the file as it was\n" +
         "before that conversion. To restore it:\n" +
         "\t" + restore_command(file, copy) + "\n" +
         "then run byteflip " + shell_word(file) + " again, and " + rebuild + " after it. If " + file +
         " is known to be good, remove the copy instead.";
}

}  // namespace kesta
