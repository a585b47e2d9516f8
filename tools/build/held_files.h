// The hidden files a writer makes beside the file it replaces, and the
// clearing of those a killed run left.
//
// A writer holds a lock on each of its hidden files for as long as it
// runs (host_create_held); the kernel lets go when the writer ends, however
// it ends. So a hidden file that nobody holds is a leftover, whoever made
// it and whatever its number says, and the next run that writes the same
// file removes it.
#pragma once

#include <string>

namespace kesta::dbtool {

// An open hidden file and its name; closed (its lock let go) at the end.
class held_file {
 public:
  held_file() = default;
  held_file(std::string path, int handle) : path_(std::move(path)), handle_(handle) {}
  ~held_file();
  held_file(held_file&& other) noexcept;
  held_file& operator=(held_file&& other) noexcept;
  held_file(const held_file&) = delete;
  held_file& operator=(const held_file&) = delete;

  const std::string& path() const { return path_; }
  int handle() const { return handle_; }
  bool is_open() const { return handle_ >= 0; }

 private:
  std::string path_;
  int handle_ = -1;
};

// ".NAME.new-": the name of each temporary file of `target` begins so,
// and digits follow.
std::string temporary_prefix(const std::string& target);

// A new temporary file beside `target`, held. Throws source_error
// "cannot write REPORTED: reason" when none can be made.
held_file create_temporary(const std::string& target, const std::string& reported,
                           bool owner_only);

// A new file at exactly `path`, held; an invalid handle with errno set
// (EEXIST: the name is taken) when it cannot be made.
held_file create_held_at(const std::string& path);

// Removes the temporary files of `target` that no live program holds.
void clear_leftovers(const std::string& target);

// "NAME.new-123" (with its dot) names a temporary file of `target`.
bool is_temporary_of(const std::string& target, const std::string& name,
                     const char* kind = ".new-");

}  // namespace kesta::dbtool
