#include "safety_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/reporting.h"
#include "header_test.h"
#include "platform/host_durable_files.h"
#include "platform/host_names.h"
#include "platform/host_paths.h"
#include "platform/host_processes.h"
#include "progress_line.h"
#include "reindex/conversion_copy.h"
#include "test_points.h"

namespace kesta {

namespace {

constexpr char FINISHED_SUFFIX[] = ".done";
constexpr long long ROOM_GRAIN = 4096;   // a file takes whole blocks

// Whether the name leads to a file; a name that cannot be looked at ends
// the run before anything is changed, since a copy there may be all that is
// left of a file.
bool exists(const char* name, const std::string& path) {
  int there = host_name_exists(path.c_str());
  if (there >= 0) return there == 1;
  int cause = errno;
  std::fprintf(stderr, "Cannot look for the safety copy %s: %s\n%s was not modified.\n", path.c_str(),
               std::strerror(cause), name);
  terminate(1);
}

bool copy_renamed = false;   // the copy has taken its finished name

std::string advised_name;   // the file whose original a failure must point at

void say_where_the_original_is(int code) {
  if (code == 0) return;
  std::string copy = safety_copy_name(advised_name.c_str());
  std::fprintf(stderr, "\nThe original of %s is kept in %s. To put it back:\n\t%s\n", advised_name.c_str(),
               copy.c_str(), restore_command(advised_name.c_str(), copy).c_str());
}

struct copy_progress {
  progress_line line;
  bool first = true;
};

// Each step of the copy: shows it, and stops it when a signal was caught.
bool copy_step(void* context, long long copied) {
  auto* progress = static_cast<copy_progress*>(context);
  if (progress->first) stop_point("copying");
  progress->first = false;
  progress->line.show(copied);
  return host_caught_signal() == 0;
}

[[noreturn]] void interrupted(const char* name, int signal_number) {
  std::fprintf(stderr, "Interrupted: %s was not modified.\n", name);
  terminate(128 + signal_number);
}

}  // namespace

std::string safety_copy_name(const char* name) { return conversion_copy_name(name); }

std::string finished_copy_name(const char* name) { return safety_copy_name(name) + FINISHED_SUFFIX; }

void refuse_leftover_copy(const char* name, int handle) {
  std::string copy = safety_copy_name(name), finished = finished_copy_name(name);
  if (exists(name, copy)) {
    std::fprintf(stderr,
                 "A safety copy of %s from a conversion that did not finish exists: %s\n"
                 "It holds the file as it was before that conversion. To restore it:\n"
                 "\t%s\n",
                 name, copy.c_str(), restore_command(name, copy).c_str());
    // A conversion stopped in its last phase leaves a header that already
    // reads right, with records half converted.
    if (header_in_host_order(handle))
      std::fprintf(stderr, "(%s reads in this machine's order already, but its records may be half converted.)\n",
                   name);
    std::fprintf(stderr, "If %s is known to be good, remove the copy instead. Then run byteflip again.\n", name);
    terminate(1);
  }
  if (!exists(name, finished)) return;
  if (header_in_host_order(handle)) {
    std::fprintf(stderr,
                 "The conversion of %s finished, but its safety copy was not removed: %s\n"
                 "The copy holds the file as it was before the conversion. Remove it:\n"
                 "\trm %s\n"
                 "or, to convert the file again, restore it first:\n"
                 "\t%s\n",
                 name, finished.c_str(), shell_word(finished).c_str(), restore_command(name, finished).c_str());
  } else {
    std::fprintf(stderr,
                 "A safety copy of %s from a conversion that finished exists: %s\n"
                 "%s has changed since. Remove the copy, or restore it:\n"
                 "\t%s\n"
                 "Then run byteflip again.\n",
                 name, finished.c_str(), name, restore_command(name, finished).c_str());
  }
  terminate(1);
}

void refuse_without_room(const char* name, int handle, long long size) {
  long long free = 0;
  if (host_free_space(name, &free) != 0) return;   // unknown: the copy itself will tell
  long long copy = (size + ROOM_GRAIN - 1) / ROOM_GRAIN * ROOM_GRAIN;
  // The copy takes the file's size whatever its holes; and the conversion
  // writes every byte of the file, so the holes of a sparse file take room
  // of their own.
  long long allocated = host_allocated_bytes(handle);
  long long holes = allocated < 0 ? 0 : std::max(0LL, copy - allocated);
  if (free >= copy + holes) return;
  if (holes == 0) {
    std::fprintf(stderr,
                 "There is no room for the safety copy %s: it needs %lld bytes, and %lld are free.\n"
                 "%s was not modified.\n",
                 safety_copy_name(name).c_str(), copy, free, name);
  } else {
    std::fprintf(stderr,
                 "There is no room to convert %s: its safety copy needs %lld bytes, and the holes of the file,\n"
                 "which the conversion fills, %lld more; %lld bytes are free.\n"
                 "%s was not modified.\n",
                 name, copy, holes, free, name);
  }
  terminate(1);
}

void announce_safety_copy(const char* name) {
  std::fprintf(stderr, "Until the conversion is complete, a copy of %s is kept as\n\t%s\n\n", name,
               safety_copy_name(name).c_str());
}

void make_safety_copy(const char* name, long long size) {
  std::string copy = safety_copy_name(name);
  int made = -1, cause = 0;
  {
    copy_progress progress{progress_line("copy", size)};
    host_copy_watch watch{copy_step, &progress};
    made = host_copy_durably(name, copy.c_str(), &watch);
    cause = errno;
  }
  if (made == 0) return;
  if (host_caught_signal() != 0) interrupted(name, host_caught_signal());
  std::fprintf(stderr, "Cannot make the safety copy %s: %s\n%s was not modified.\n", copy.c_str(),
               std::strerror(cause), name);
  terminate(1);
}

void end_if_interrupted(const char* name) {
  int signal_number = host_caught_signal();
  if (signal_number == 0) return;
  std::string copy = safety_copy_name(name);
  if (host_remove_durably(copy.c_str()) != 0 && host_name_exists(copy.c_str()) != 0) {
    int cause = errno;
    std::fprintf(stderr, "Interrupted: %s was not modified; its copy %s could not be removed: %s\n", name,
                 copy.c_str(), std::strerror(cause));
    terminate(128 + signal_number);
  }
  interrupted(name, signal_number);
}

void advise_restore_on_failure(const char* name) {
  advised_name = name;
  set_last_words(say_where_the_original_is);
}

void flush_converted(const char* name, int database_handle) {
  if (host_sync(database_handle) == 0) return;
  int cause = errno;
  std::fprintf(stderr, "Cannot flush %s to disk: %s\nThe safety copy %s is kept.\n", name, std::strerror(cause),
               safety_copy_name(name).c_str());
  terminate(1);
}

void mark_conversion_complete(const char* name) {
  set_last_words(nullptr);
  // Should the rename fail, the copy keeps its first name: a next run then
  // takes the conversion for unfinished, which a restore mends.
  std::string copy = safety_copy_name(name), finished = finished_copy_name(name);
  copy_renamed =
      host_rename_durably(host_path_from(copy.c_str()).c_str(), host_path_from(finished.c_str()).c_str()) == 0;
}

void remove_safety_copy(const char* name) {
  // Under the name it was given last: no look at the folder is needed, so
  // none can fail into taking a copy that is there for one that is gone.
  std::string copy = copy_renamed ? finished_copy_name(name) : safety_copy_name(name);
  if (host_remove_durably(copy.c_str()) == 0) return;
  int cause = errno;
  int there = host_name_exists(copy.c_str());
  if (there == 0) return;   // gone; only its folder was not synced
  // The next run would take a copy left here for the sign of a conversion
  // that did not finish: say now that it did.
  if (there < 0) {
    std::fprintf(stderr, "Cannot tell whether the safety copy %s was removed: %s\n%s is converted; remove the copy if it is there.\n",
                 copy.c_str(), std::strerror(errno), name);
    terminate(1);
  }
  std::fprintf(stderr, "Cannot remove the safety copy %s: %s\n%s is converted; remove the copy.\n",
               copy.c_str(), std::strerror(cause), name);
  terminate(1);
}

void report_leftovers(const char* name) {
  std::string partial = host_copy_partial_name(safety_copy_name(name).c_str());
  if (host_name_exists(partial.c_str()) != 1) return;
  std::fprintf(stderr, "%s, a second name of the safety copy, could not be removed; it holds %s as it was. Remove it.\n",
               partial.c_str(), name);
}

}  // namespace kesta
