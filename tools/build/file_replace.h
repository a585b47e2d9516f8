// Writing the builder's files: each one whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kesta::dbtool {

struct built_file {
  std::string path;
  std::vector<std::uint8_t> bytes;
  bool owner_only = false;   // readable by its owner only (it holds passwords)
};

// Writes every file to a temporary file beside it and puts it on the disk,
// then renames each over its path, the first file last. A path that is a
// symbolic link keeps it: the file it points at is the one replaced. A
// read-only file is refused. A device (anything but a plain file or a
// folder) cannot be replaced: it is written as it stands, and kept. A failure before the renames leaves every path
// as it was and removes the temporary files; it throws source_error "cannot
// write PATH: reason". `before_rename` runs once all are written, before the
// first rename (tests stop the writer there).
void replace_files(const std::vector<built_file>& files,
                   const std::function<void()>& before_rename = {});

}  // namespace kesta::dbtool
