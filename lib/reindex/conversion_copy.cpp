/*
 * Names the safety copy of a file and builds the shell command that restores the file from it,
 * quoting names where needed.
 */
#include "reindex/conversion_copy.h"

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
  // Single quotes cannot hold a quote, so each one closes, escapes and reopens: it's becomes
  // 'it'\''s'.
  for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string restore_command(const std::string& name, const std::string& copy) {
  // The && keeps the copy when cp fails.
  return "cp " + shell_word(copy) + " " + shell_word(name) + " && rm " + shell_word(copy);
}

}  // namespace kesta
