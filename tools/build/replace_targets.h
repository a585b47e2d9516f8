// Where a file the builder writes really goes.
#pragma once

#include <string>

namespace kesta::dbtool {

// What stands at a path to write: a symbolic link keeps pointing where it
// did, and the file there is replaced. A read-only file is not replaced, as
// no program of the system writes one.
struct write_target {
  std::string path;        // the file to replace (the link's target)
  bool exists = false;     // something is there now
  bool in_place = false;   // neither missing, nor a plain file, nor a folder
};

// Throws source_error "cannot write PATH: ..." for a read-only file or a
// link that cannot be followed. A name the program chose itself (`chosen`:
// a companion, a file in an output folder) is refused besides when it is
// another user's link, a FIFO or a device (host_chosen_names.h).
write_target target_of(const std::string& path, bool chosen = false);

// The companion `name` in `folder` as the system finds it (host_find_chosen:
// the exact name, else the one that differs only in case). Throws
// source_error when two differ only in case.
std::string chosen_in(const std::string& folder, const std::string& name);

// The file `path` stands for, as target_of finds it, or `path` itself when
// that cannot be told.
std::string replaced_path(const std::string& path);

// The last part of a path: the file's own name.
std::string file_name_of(const std::string& path);

}  // namespace kesta::dbtool
