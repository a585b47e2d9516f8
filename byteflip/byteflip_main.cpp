// byteflip [-v] filename: converts a database file written with another byte
// order, word order or both, in place, keeping a safety copy of the original
// until the conversion is complete.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "ask_proceed.h"
#include "cmd/wild_match.h"
#include "damage_check.h"
#include "core/reporting.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "environment_check.h"
#include "field_index_order.h"
#include "header_test.h"
#include "link_window.h"
#include "phase_one.h"
#include "phase_three.h"
#include "phase_two.h"
#include "platform/host_names.h"
#include "platform/host_processes.h"
#include "progress_line.h"
#include "run_file.h"
#include "safety_copy.h"
#include "schema_reading.h"
#include "test_points.h"

namespace {

using namespace kesta;

// The first three lines are what a wrong command line has always shown.
constexpr const char* USAGE =
    "usage: byteflip [-v] filename\n"
    "Where 'filename' is a database file to be swabbed and 'filename'\n"
    "does not have the character '\\' in it.\n";

constexpr const char* HELP_MORE =
    "\n"
    "Converts a database file written on a machine with another byte order, word\n"
    "order or both, in place, after a warning and a question (y or n). The original\n"
    "stays beside it as filename.before-byteflip until the conversion is complete.\n"
    "-v says which orders it found. Run IDXFIX on the file afterwards.\n"
    "byteflip -version prints the version line.\n";

[[noreturn]] void usage() {
  std::fputs(USAGE, stderr);
  terminate(1);
}

bool names_dictionary(const char* name) {
  // A host path names the dictionary with a slash as well as a backslash.
  return wild_match(name, "kesta.db") == 1 || wild_match(name, "*\\kesta.db") == 1 ||
         wild_match(name, "*/kesta.db") == 1;
}

// The name itself, or the file a symbolic link of that name leads to.
bool is_dictionary_name(const char* name) {
  std::string target;
  return names_dictionary(name) || (host_resolve_final_link(name, &target) && names_dictionary(target.c_str()));
}

void warn(const char* name) {
  std::fputs("\nThis program will modify the given data base file.\n", stderr);
  std::fprintf(stderr, "If this procedure fails in any way, the backed up version of \n\t%s\n", name);
  std::fputs("will have to be restored before this procedure can be repeated.\n", stderr);
  std::fprintf(stderr, "Do not proceed if %s is not backed up\n\n", name);
}

}  // namespace

KESTA_MEMORY_EXHAUSTED_REPORT("byteflip: Insufficient memory", 99);

int main(int argc, char** argv) try {
  check_version_option(argc, argv);
  check_help_option(argc, argv, (std::string(USAGE) + HELP_MORE).c_str());
  int verbose = 0;
  const char* name = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "-v") == 0) {
    verbose = 1;
    name = argv[2];
  } else if (argc == 2) {
    name = argv[1];
  }
  if (name == nullptr || wild_match(name, "*\\*") != 0) usage();
  if (is_dictionary_name(name)) {
    std::fputs("Cannot swab the data dictionary: kesta.db\n", stderr);
    terminate(1);
  }

  // Opened and locked before the header is read, and kept so until the end:
  // a second run on the file is refused instead of converting it twice.
  run_file file = open_run_file(name);
  refuse_leftover_copy(name, file.read_handle);
  swab_flags flags = header_test(name, file.read_handle, verbose == 1);
  environment_check(name);

  warn(name);
  if (flags.bytes == 0 && flags.words == 0) {
    std::fputs("\nThe given data base file does not need its bytes or words swabbed.\n", stderr);
    std::fprintf(stderr, "%s was not modified.\n", name);
    terminate(0);
  }
  // Every refusal comes before the question, while nothing is made or changed.
  refuse_unwritable(name, file);
  const char* open_name = database_open_name(name);
  file_look asked = look_at(name, file.read_handle);
  long long size = asked.size;
  schema_view schema = read_schema(name, file.read_handle, size, flags);
  refuse_short_file(name, schema, size);
  free_chains chains = refuse_damaged(name, file.read_handle, schema, flags, size);
  refuse_unusable_field_index(name, schema);
  refuse_without_room(name, file.read_handle, size);
  announce_safety_copy(name);
  if (verbose) {
    bool both = flags.bytes && flags.words;
    std::fprintf(stderr, "\nSwabbing %s %s %s.\n\n", flags.bytes ? "bytes" : "words",
                 both ? "and" : "", both ? "words" : "");
  }
  if (!ask_proceed("Proceed? (y or n) ")) terminate(2);
  // The lock keeps the system's programs out; one that takes no locks may
  // still have written while the question waited.
  if (!(look_at(name, file.read_handle) == asked)) {
    std::fprintf(stderr, "%s changed while the question was asked; it was not modified. Run byteflip again.\n",
                 name);
    terminate(1);
  }

  // Until the first write an interrupt ends the run, taking the copy back;
  // from the first write on, signals wait until the conversion is done.
  decide_progress(size);
  host_catch_stop_signals();
  make_safety_copy(name, size);
  stop_point("copied");
  host_hold_signals();
  end_if_interrupted(name);
  advise_restore_on_failure(name);
  stop_point("copy");

  // Phase I exchanges the front of the file, which the open and phase II
  // read; phase III exchanges the rest as it converts the records.
  long front = phase_one_end(schema, size, flags);
  link_window::bytes_unexchanged_from(front);
  std::fputs("\n** Phase I   **\n", stderr);
  if (flags.bytes) phase_one(name, front);
  db_open_long_name(open_name, 0);

  std::fputs("** Phase II  **\n", stderr);
  if (flags.words) phase_two_words();
  std::vector<type_plan> plans = plan_phase_three(flags);
  if (flags.words) phase_two_free_chains(plans, chains);
  if (flags.bytes) phase_two_text();

  std::fputs("** Phase III **\n", stderr);
  phase_three(front, plans, chains);

  // Complete only once it is on the disk: a failed flush is not followed
  // by the closing message.
  flush_converted(name, dict.volume_handles[0]);
  mark_conversion_complete(name);
  stop_point("complete");
  std::fputs("\nProcess complete.\n", stderr);
  std::fprintf(stderr, "Please run IDXFIX before using %s\n", name);
  stop_point("done");
  remove_safety_copy(name);
  report_leftovers(name);
  terminate(0);
} catch (const std::bad_alloc&) {
  // Reported like every failure of the conversion: the safety copy stays
  // for the next run to point at.
  kesta::error("Insufficient memory", 0);
}
