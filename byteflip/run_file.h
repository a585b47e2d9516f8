// The file of a run, opened once before anything is read from it and kept
// open, and locked, until the program ends: no other program of the system
// converts, rewrites or reads it half-way meanwhile.
#pragma once

#include <cstdint>

namespace kesta {

struct run_file {
  int read_handle = -1;
  int write_handle = -1;   // -1 when the file cannot be opened for writing
};

// Opens `name` for reading and, where it can, for writing, and locks it:
// exclusively when it can be written, else shared (a file nobody may write
// is only looked at). Ends the program with status 1 when it is no plain
// file that can be read, or when another program holds it.
run_file open_run_file(const char* name);

// Ends the program with status 1, before anything is made or changed, when
// the file could not be opened for writing.
void refuse_unwritable(const char* name, const run_file& file);

// What tells whether the file changed while the question was asked: its
// size and the header bytes the decision is made from.
struct file_look {
  long size = -1;
  std::uint8_t header[24] = {};
  bool operator==(const file_look&) const = default;
};
// Ends the program with status 1, naming the reason, when the file cannot
// be measured or read.
file_look look_at(const char* name, int handle);

}  // namespace kesta
