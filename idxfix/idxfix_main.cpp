// IDXFIX [-dictionary] filename: rebuilds the hash table of a database file
// from its records, in place, with this machine's hash of each key: what a
// file converted by byteflip needs before it can be searched by key again.
//
// Exit status: 0 rebuilt or already right; 1 the file was refused, is in use
// or a read or write failed; 2 a usage error. A stopping signal that came
// during the run ends it once the table is whole, as the signal would.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/reporting.h"
#include "core/search_path.h"
#include "platform/host_durable_files.h"
#include "platform/host_environment.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"
#include "platform/host_paths.h"
#include "platform/host_processes.h"
#include "platform/host_terminal.h"
#include "reindex/conversion_copy.h"
#include "reindex/reindex.h"
#include "reindex/reindex_report.h"

namespace {

using namespace kesta;

constexpr int FAILED = 1;
constexpr int USAGE = 2;

constexpr const char* USAGE_TEXT =
    "usage: IDXFIX [-dictionary] filename\n"
    "Rebuilds the hash table of the database file 'filename' from its records;\n"
    "-dictionary is needed for the data dictionary kesta.db.\n";

constexpr const char* HELP_MORE =
    "\n"
    "A bare filename is looked for in DBPATH, then in the current directory.\n"
    "Status: 0 rebuilt or already right, 1 refused or failed, 2 usage.\n"
    "IDXFIX -version prints the version line.\n";

[[noreturn]] void usage() {
  std::fputs(USAGE_TEXT, stderr);
  terminate(USAGE);
}

[[noreturn]] void fail(const std::string& line) {
  std::fprintf(stderr, "IDXFIX: %s\n", line.c_str());
  terminate(FAILED);
}

// A bare name is looked for along "$DBPATH:", as the programs of the system
// find their database; a name with a directory part is taken as it stands.
std::string file_to_use(const char* name) {
  if (std::strpbrk(name, "/\\:") != nullptr || host_environment("DBPATH") == nullptr) return name;
  for (const char* candidate = path_next("$DBPATH:", name); candidate != nullptr;
       candidate = path_next(nullptr, name)) {
    // Shown as the Linux path that is opened, not as the search path joins it.
    if (candidate[0] != '\0' && host_access(candidate, HOST_F_OK) == 0) return host_path_from(candidate);
  }
  return name;
}

int open_database_file(const std::string& file) {
  if (host_access(file.c_str(), HOST_F_OK) != 0) fail("cannot open " + file + ": " + std::strerror(errno));
  // A pipe or a device has no hash table to rebuild, and opening a pipe waits.
  if (!host_is_plain_file(file.c_str())) fail("cannot open " + file + ": it is not a plain file");
  int handle = open_registered(file.c_str(), HOST_O_RDWR, OPEN_BINARY);
  if (handle < 0) fail("cannot open " + file + " for writing: " + std::strerror(errno));
  return handle;
}

// A conversion by byteflip that did not finish leaves its safety copy
// beside the file, and the file perhaps half converted: a table rebuilt from
// such records is no table, and a user told "rebuilt" might delete the copy.
// A byteflip still running holds the file, and the rebuild says so itself.
void refuse_unfinished_conversion(const std::string& file, int handle) {
  const std::string copy = conversion_copy_name(file);
  if (host_access(copy.c_str(), HOST_F_OK) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    fail("cannot tell whether byteflip's safety copy " + copy + " is there: " + std::strerror(errno) +
         " (nothing was written)");
  }
  if (host_lock(handle, host_lock_kind::exclusive) == host_lock_result::held_elsewhere) return;
  std::fprintf(stderr,
               "IDXFIX: %s: a conversion by byteflip did not finish: its safety copy %s is still there,\n"
               "and %s may be half converted (nothing was written). The copy holds the file as it was\n"
               "before that conversion. To restore it:\n"
               "\t%s\n"
               "then run byteflip %s again, and IDXFIX after it. If %s is known to be good, remove the copy instead.\n",
               file.c_str(), copy.c_str(), file.c_str(), restore_command(file, copy).c_str(), shell_word(file).c_str(),
               file.c_str());
  terminate(FAILED);
}

}  // namespace

KESTA_MEMORY_EXHAUSTED_REPORT("IDXFIX: not enough memory", 1);

int main(int argc, char** argv) try {
  set_program_name("IDXFIX");
  check_version_option(argc, argv);
  check_help_option(argc, argv, (std::string(USAGE_TEXT) + HELP_MORE).c_str());
  bool dictionary = false;
  const char* name = nullptr;
  if (argc == 2 && argv[1][0] != '-') {
    name = argv[1];
  } else if (argc == 3 && std::strcmp(argv[1], "-dictionary") == 0) {
    dictionary = true;
    name = argv[2];
  }
  if (name == nullptr || name[0] == '\0') usage();

  const std::string file = file_to_use(name);
  if (!dictionary && names_dictionary_database(file))
    fail(file + " is the data dictionary: rebuild its hash table only with IDXFIX -dictionary " + name);
  const int handle = open_database_file(file);
  refuse_unfinished_conversion(file, handle);

  reindex_options options;
  reindex_progress progress(stderr, "IDXFIX");
  const long size = host_seek(handle, 0, HOST_SEEK_END);
  if (host_is_terminal(2) && size >= PROGRESS_FILE_SIZE)
    options.progress = [&](reindex_stage stage, std::int64_t done, std::int64_t total) {
      progress.show(stage, done, total);
    };
  const reindex_result result = reindex_file(handle, options);
  progress.finish();

  const std::string line = reindex_report(result, file, std::string("IDXFIX ") + name);
  if (result.status == reindex_status::stopped) {
    std::fprintf(stderr, "IDXFIX: %s\n", line.c_str());
    std::fflush(stderr);
    host_release_signals();   // the signal ends the program now
    terminate(FAILED);
  }
  if (!reindex_succeeded(result)) fail(line);
  std::printf("%s\n", line.c_str());
  terminate(0);   // which checks that the line got out
} catch (const std::bad_alloc&) {
  fail("not enough memory for " + std::string(argc > 1 ? argv[argc - 1] : "the file"));
}
