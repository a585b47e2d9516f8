// Writing the builder's files: each one whole or not at all, and a
// database with its companions as one set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kesta::dbtool {

struct built_file {
  std::string path;
  std::vector<std::uint8_t> bytes;
  // Readable by its owner only (it holds passwords), whatever the file it
  // replaces allowed and whoever owned that.
  bool owner_only = false;
  // Zero bytes after `bytes` to the end of the file: blocks reserved where
  // the file system can, else written in pieces.
  std::uint64_t zeros = 0;
  // Called after each piece of the zeros (once when they are reserved); what
  // it throws stops the writer as a failure does (zetc stops there for a signal).
  std::function<void()> between_pieces{};
  // A name the program chose itself (target_of): never another user's
  // link, a FIFO or a device.
  bool chosen = false;
};

// Writes the database (the first file) and its companions beside it
// (`upasswd`, `field.idx`) as one set. First it mends what a killed run left
// (replace_marker.h). Then each file goes to a hidden temporary file beside
// it, with the old file's mode, owner and group where there is one, and is
// put on the disk; then the companions are renamed over their paths and the
// database last. A failure before the database's rename puts the old
// companions back (a kill there is mended by the next run), so the old set
// or the new one is what a user finds. A path that is a symbolic link keeps
// it: the file it points at is the one replaced. A read-only file is
// refused. A device (anything but a plain file or a folder) cannot be
// replaced: it is written as it stands, and kept. Failures throw
// source_error "cannot write PATH: reason". `before_rename` runs once all are
// written, before the first rename (tests stop the writer there); what it
// throws removes the temporary files and goes to the caller, with nothing
// renamed.
void replace_files(const std::vector<built_file>& files,
                   const std::function<void()>& before_rename = {});

}  // namespace kesta::dbtool
