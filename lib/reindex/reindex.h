// Rebuilding the hash table of a database file from its records, in place.
//
// The table is derived from the records alone: emptied, then every record in
// use of every keyed record type entered with this machine's hash of its key
// and its check byte, record types in order and each type's records in
// record-number order, by the probing a search follows. So a run stopped
// half-way is mended by running again, and a table that is already right is
// left without a byte written.
//
// Everything that can refuse the file is found before the first write; the
// writes stay inside the table's words. The records are read as a stream,
// in large pieces; the memory taken is the table's own size and a fixed
// amount besides.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kesta {

enum class reindex_stage { records_read, slots_written };

struct reindex_options {
  // Called now and then with how far a stage has come; may be empty.
  std::function<void(reindex_stage stage, std::int64_t done, std::int64_t total)> progress;
};

enum class reindex_status {
  rebuilt,         // the table was written and put on the disk
  already_right,   // the table was right: nothing was written
  in_use,          // another program holds a lock on the file: nothing done
  refused,         // the file cannot be reindexed: nothing written
  failed,          // a read, a write or memory failed (see `written`)
  stopped,         // a signal came (see `written`)
};

struct reindex_result {
  reindex_status status = reindex_status::failed;
  std::string message;         // why, for refused and failed: a sentence without the file name
  bool written = false;        // some of the table had been written
  int signal_number = 0;       // for stopped: the signal, still held
  std::int64_t records = 0;    // keyed records in use entered
  std::int64_t slots = 0;      // slots of the table
  std::int64_t file_size = 0;
};

// Rebuilds the table of the database open on `handle` (read and write,
// binary). Takes an exclusive lock on the file for the whole run and holds
// the stopping signals from the start: a signal that comes while the records
// are read stops the run before anything is written, one that comes while
// the table is written is answered once the table is whole and on the disk.
// Either way the signal stays held for the caller to report, then release.
reindex_result reindex_file(int handle, const reindex_options& options);

// True when `name` (or the file a symbolic link of that name leads to) is
// the dictionary database kesta.db, which is reindexed only when asked for.
bool names_dictionary_database(const std::string& name);

}  // namespace kesta
