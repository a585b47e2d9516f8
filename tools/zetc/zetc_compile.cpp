// Compiling fields.zet: errors to the error file, the database through the
// builder's writer.
#include "zetc/zetc_compile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <new>
#include <vector>

#include "build/db_create.h"
#include "build/replace_targets.h"
#include "dump/kept_companions.h"
#include "dump/replace_refusal.h"
#include "dict/db_open.h"
#include "platform/host_chosen_names.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"
#include "platform/host_processes.h"
#include "build/whole_file.h"
#include "zet_lang/zet_report.h"
#include "zet_lang/zet_shown.h"
#include "zet_lang/zet_source.h"

namespace kesta::zetc {

namespace {


constexpr std::uintmax_t SOURCE_LIMIT = 4u << 20;      // a schema is far smaller

std::string reason(int error) { return host_chosen_refusal_text(error); }

// The error file that zet names (zet.err, in any case) is the system's own
// name, in a folder other users may write: never another user's link or a
// FIFO. Any other name is the user's, used as named.
bool is_system_error_file(const std::string& path) {
  std::string name = dbtool::file_name_of(path);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return name == "zet.err";
}

// One plain file under two names, or one name for a file yet to be made.
// A terminal may be both the source and the error file.
bool same_file(const std::string& a, const std::string& b) {
  host_file_status status;
  if (host_native_status(a.c_str(), &status) == 0)
    return status.type == host_file_type::plain && host_native_same_file(a.c_str(), b.c_str());
  std::string full_a = host_native_full_path(a);
  std::string full_b = host_native_full_path(b);
  return !full_a.empty() && full_a == full_b;
}

// Where the database goes: beside the source as it is named. A source read
// from a stream (/dev/stdin, /dev/fd/N, a process's entry under /proc) has
// no database directory: the database goes to the current one, as a
// compiler writes its output. A folder below /dev (/dev/shm) is a folder.
std::string database_directory(const std::string& source) {
  std::string dir = host_native_folder(source);
  std::string real = host_native_full_path(dir.empty() ? "." : dir);
  if (real.empty()) return dir;
  bool stream = real == "/dev" || real == "/proc" || real.rfind("/proc/", 0) == 0;
  return stream ? std::string() : dir;
}

// Why the database at `path` may not be replaced, or empty when it may.
std::string replace_refusal(const std::string& path, const std::string& name) {
  host_file_status status;   // a link stands for the file it points at
  if (host_native_status(path.c_str(), &status) != 0) return {};
  if (status.type != host_file_type::plain)
    return name + " is not a plain file; zetc replaces only a database file";
  if (!status.owner_writable)
    return name + " is read-only; zetc leaves it as it is";
  return dbtool::records_refusal(path, name, "zetc", "compile");
}

// The standard stream `path` names, if it names one: zetc then writes
// there at the stream's place, and never empties what the caller sent
// there before (a log that `>>` appends to, say).
std::FILE* standard_stream(const std::string& path) {
  if (host_native_same_file(path.c_str(), "/dev/stdout")) return stdout;
  if (host_native_same_file(path.c_str(), "/dev/stderr")) return stderr;
  return nullptr;
}

// The error file, emptied at the start (a standard stream is written at its
// place); its lines go out at the close. It may show names and lines of the
// source: it is no easier to read than the source.
class error_file {
 public:
  error_file(const std::string& path, const std::string& source) : path_(path) {
    bool chosen = is_system_error_file(path);
    if (chosen) {
      path_ = host_find_chosen(path);
      if (path_.empty()) {
        path_ = path;
        fault_ = errno;
        return;
      }
      if ((fault_ = host_chosen_refusal(path_)) != 0) return;
    }
    stream_ = standard_stream(path_);
    if (stream_ != nullptr) return;
    // A file without its owner's write permission is read-only to every
    // program of the system, root's too.
    host_file_status status;
    if (host_native_status(path_.c_str(), &status) == 0 && status.type == host_file_type::plain &&
        !status.owner_writable) {
      read_only_ = true;
      fault_ = EACCES;
      return;
    }
    const int flags = HOST_O_WRONLY | HOST_O_CREAT | HOST_O_TRUNC | HOST_O_BINARY;
    handle_ = chosen ? host_open_chosen_like(path_.c_str(), flags, source.c_str())
                     : host_open_like(path_.c_str(), flags, source.c_str());
    if (handle_ < 0) fault_ = errno;
  }
  ~error_file() {
    if (handle_ >= 0) host_close(handle_);
  }
  error_file(const error_file&) = delete;
  error_file& operator=(const error_file&) = delete;

  bool opened() const { return fault_ == 0; }
  void add(const std::string& lines) { text_ += lines; }
  // Writes the lines and closes the file; false (with the message on
  // standard error) when what was written did not all get there. Once the
  // database is replaced that is only a warning: the compile is done.
  bool close(bool database_written = false) {
    if (fault_ == 0 && stream_ != nullptr) {
      if (std::fputs(text_.c_str(), stream_) == EOF || std::fflush(stream_) != 0)
        fault_ = errno != 0 ? errno : EIO;
    } else if (fault_ == 0 && handle_ >= 0) {
      std::size_t done = 0;
      while (fault_ == 0 && done < text_.size()) {
        int put = host_write(handle_, text_.data() + done, static_cast<unsigned>(text_.size() - done));
        if (put <= 0) fault_ = put < 0 ? errno : ENOSPC;
        else done += static_cast<std::size_t>(put);
      }
    }
    text_.clear();
    if (handle_ >= 0 && host_close(handle_) != 0 && fault_ == 0) fault_ = errno;
    handle_ = -1;
    if (fault_ == 0) return true;
    complain(fault_, database_written);
    return false;
  }
  void complain(int error, bool database_written = false) const {
    std::fprintf(stderr, "zetc: %scannot write the error file %s: %s%s\n", database_written ? "warning: " : "",
                 path_.c_str(), read_only_ ? "it is read-only" : reason(error != 0 ? error : EIO).c_str(),
                 database_written ? "; the database was written" : "");
  }
  int fault() const { return fault_; }

 private:
  std::string path_;
  std::FILE* stream_ = nullptr;   // standard output or error, not ours to close
  int handle_ = -1;
  std::string text_;
  bool read_only_ = false;
  int fault_ = 0;
};

// The handle of a lock, closed (and the lock given back) at the end.
struct locked_file {
  explicit locked_file(int h) : handle(h) {}
  int handle;
  ~locked_file() {
    if (handle >= 0) host_close(handle);
  }
  locked_file(const locked_file&) = delete;
  locked_file& operator=(const locked_file&) = delete;
};

// A held signal that came while the files were written: nothing is renamed.
struct stop_signal {
  int number;
};

void stop_if_asked() {
  if (int number = host_pending_signal()) throw stop_signal{number};
}

}  // namespace

std::optional<std::string> database_name() {
  char name[16] = "file.db";
  if (dbname_from_env(name) != 0) return std::nullopt;
  std::string chosen = name;
  // A plain file name: DBNAME must not lead the database out of the directory.
  if (chosen.find('/') != std::string::npos || chosen == "." || chosen == "..") return std::nullopt;
  return chosen;
}

int compile(const compile_request& request) {
  const std::string& source = request.source;
  // The database's name is the system's (file.db, or DBNAME): found as the
  // system finds it, and never another user's link or a FIFO.
  std::string database = host_native_join(database_directory(source), request.db_name);
  std::string found = host_find_chosen(database);
  int database_refusal = found.empty() ? errno : host_chosen_refusal(found);
  if (!found.empty()) database = found;
  if (same_file(request.errors, source) || same_file(request.errors, database)) {
    std::fprintf(stderr, "zetc: the error file %s is the %s; nothing done\n", request.errors.c_str(),
                 same_file(request.errors, source) ? "source" : "database");
    return 1;
  }
  if (same_file(source, database)) {
    std::fprintf(stderr, "zetc: the database %s is the source; nothing done\n", database.c_str());
    return 1;
  }
  // Nor a name the system gives a file of its own beside the database:
  // the password records, the index list or the log would be lost.
  if (std::string taken = dbtool::reserved_name(request.db_name, dbtool::SYSTEM_FILE_NAMES); !taken.empty()) {
    std::fprintf(stderr,
                 "zetc: DBNAME=%s names the system's own file %s (upasswd, field.idx, kesta.db, errlog, zet.err "
                 "and fields.zet are never a database); nothing done\n",
                 request.db_name.c_str(), taken.c_str());
    return 1;
  }
  error_file errors(request.errors, request.source);
  if (!errors.opened()) {
    errors.complain(errors.fault());
    return 1;
  }
  // Problems of the files rather than of a place in the source.
  auto fail = [&](const std::string& message) {
    errors.add("zetc: error: " + message + "\n");
    errors.close();
    return 1;
  };

  std::string text, fault;
  if (!dbtool::read_whole_file(source, SOURCE_LIMIT, text, fault))
    return fail("cannot read the source " + request.source + ": " + fault);
  // Until now zetc may wait (for a terminal, a pipe) and be stopped. From
  // here the interrupt and quit keys, SIGTERM and SIGHUP are held: until the
  // database is renamed they stop the compile between its steps, with the
  // temporary files removed and the old files as they were; after that it
  // finishes. Errors written to a pipe nobody reads fail as a write instead
  // of ending the program.
  host_hold_signals();
  dbtool::zet_result result = dbtool::read_zet(text);
  errors.add(dbtool::zet_report(request.source, text, result, request.error_limit));
  if (!result.errors.empty()) {
    errors.close();
    return 1;
  }
  // Where a file the writer cannot make is blamed: its largest record type.
  auto fail_at_largest = [&](const std::string& message) {
    dbtool::zet_error e{result.writer_line, result.writer_column, message, 0, {}};
    errors.add(dbtool::zet_error_line(request.source, e) + "\n" +
               dbtool::zet_source_excerpt(text, e.line, e.column, 0));
    errors.close();
    return 1;
  };

  // The database is locked before it is looked at and held through the
  // rename: no other writer of the system puts records into it between the
  // look and the replacement, and no reader of the system reads it half way.
  if (database_refusal != 0) return fail("cannot write " + database + ": " + reason(database_refusal) + "; nothing done");
  host_path_lock lock = host_lock_path(database.c_str(), host_lock_kind::exclusive);
  locked_file held{lock.handle};
  if (lock.result == host_lock_result::held_elsewhere)
    return fail(request.db_name + ": another program is using it; nothing done");
  if (lock.result == host_lock_result::failed)
    return fail(request.db_name + " cannot be locked (" + reason(errno) + "); nothing done");

  try {
    stop_if_asked();
    std::string refusal = replace_refusal(database, request.db_name);
    if (!refusal.empty()) return fail(refusal);
    std::vector<dbtool::built_file> files;
    try {
      files = dbtool::build_files(result.db, dbtool::records_source{}, database);
      files.front().chosen = true;
    } catch (const dbtool::source_error& e) {
      return fail_at_largest(e.what());
    }
    stop_if_asked();
    // A database of 1 GiB takes seconds to write: a signal stops it between
    // its pieces too.
    files.front().between_pieces = [&] {
      if (request.while_writing) request.while_writing();
      stop_if_asked();
    };
    dbtool::replace_files(files, [&] {
      if (request.before_rename) request.before_rename();
      stop_if_asked();
    });
  } catch (const stop_signal& stop) {
    errors.add("zetc: error: stopped by signal " + std::to_string(stop.number) +
               " before the database was replaced; the old files are as they were\n");
    errors.close();
    return 128 + stop.number;
  } catch (const dbtool::source_error& e) {
    return fail(e.what());
  } catch (const std::bad_alloc&) {
    // The old database and the new one are held whole, up to 1 GiB each.
    return fail_at_largest("not enough memory to write " + request.db_name + "; the old one is as it was");
  }
  // The database is in place: what comes now cannot undo that, and the
  // status says so.
  if (request.after_rename) request.after_rename();
  // Companions kept from an older schema name fields by number.
  try {
    for (const std::string& warning : dbtool::kept_companion_warnings(database, result.db)) {
      errors.add("zetc: warning: " + warning + "\n");
      std::fprintf(stderr, "zetc: warning: %s\n", warning.c_str());
    }
  } catch (const std::bad_alloc&) {
    std::fputs("zetc: warning: not enough memory to look at the upasswd and field.idx kept beside the database\n",
               stderr);
  }
  errors.close(true);
  return 0;
}

}  // namespace kesta::zetc
